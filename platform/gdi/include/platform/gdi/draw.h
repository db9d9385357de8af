// Lines, shapes, edges and coordinate mapping.
//
// Pens of width 0 and 1 draw one-pixel lines; wider pens sweep a square nib of that width
// centred across the line (for width 2 the line's own pixel and the one above or to the
// left) from the start point up to the end point along the line's main direction. A line
// leaves its end point out at every width, so one-pixel lines drawn one after the other
// never draw a pixel twice. Pens and brushes mix with the destination by the
// DC's binary raster operation (SetROP2).
//
// Logical units map to device units as in MM_TEXT (origins only) or MM_ANISOTROPIC
// (origins and extents, a negative extent flips the axis), rounding to the nearest
// device unit (halves away from zero).
#pragma once

#include "platform/gdi/types.h"

// ---- Mapping ------------------------------------------------------------------------------
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* org);
BOOL SetWindowExtEx(HDC dc, int cx, int cy, SIZE* old);
BOOL GetWindowExtEx(HDC dc, SIZE* ext);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* org);
BOOL SetViewportExtEx(HDC dc, int cx, int cy, SIZE* old);
BOOL GetViewportExtEx(HDC dc, SIZE* ext);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// ---- Lines and shapes ---------------------------------------------------------------------------
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL LineTo(HDC dc, int x, int y);
BOOL GetCurrentPositionEx(HDC dc, POINT* pos);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
BOOL Polygon(HDC dc, const POINT* points, int count);
// The outline takes the pen, the inside the brush; the right and bottom edges are
// outside the shape. With the null pen the filled area is one pixel smaller each way.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);

// ---- Edges and focus rectangles
// ------------------------------------------------------------------
constexpr UINT BDR_RAISEDOUTER = 0x0001, BDR_SUNKENOUTER = 0x0002, BDR_RAISEDINNER = 0x0004,
               BDR_SUNKENINNER = 0x0008, BDR_OUTER = 0x0003, BDR_INNER = 0x000C;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
               EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
               EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
               EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001, BF_TOP = 0x0002, BF_RIGHT = 0x0004, BF_BOTTOM = 0x0008,
               BF_TOPLEFT = BF_TOP | BF_LEFT, BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
               BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM, BF_MIDDLE = 0x0800,
               BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000, BF_MONO = 0x8000;
// The classic bevel: the outer ring in the light (3D light / highlight) and dark (dark
// shadow / shadow) colours, the inner ring inside it. BF_ADJUST shrinks `r` by the edge.
BOOL DrawEdge(HDC dc, RECT* r, UINT edge, UINT flags);
// A dotted one-pixel frame drawn by inverting: drawing it again removes it.
BOOL DrawFocusRect(HDC dc, const RECT* r);
