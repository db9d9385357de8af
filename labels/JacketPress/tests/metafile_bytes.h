// Small Windows metafiles for the tests: a red rectangle filling a 100 x 50 window, plain
// or behind the placeable header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline void put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
inline void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// A metafile that fills its 100 x 50 window with red.
inline std::string red_metafile() {
  std::string records;
  auto record = [&](uint16_t function, std::vector<uint16_t> params) {
    put32(records, static_cast<uint32_t>(3 + params.size()));
    put16(records, function);
    for (uint16_t p : params) put16(records, p);
  };
  record(0x020B, {0, 0});                  // SetWindowOrg
  record(0x020C, {50, 100});               // SetWindowExt
  record(0x02FC, {0, 0x00FF, 0x0000, 0});  // CreateBrushIndirect: solid red
  record(0x012D, {0});                     // SelectObject
  record(0x02FA, {5, 0, 0, 0, 0});         // CreatePenIndirect: no pen
  record(0x012D, {1});                     // SelectObject
  record(0x041B, {51, 101, 0, 0});         // Rectangle
  record(0x0000, {});                      // end
  std::string file;
  put16(file, 1);
  put16(file, 9);
  put16(file, 0x300);
  put32(file, static_cast<uint32_t>((18 + records.size()) / 2));
  put16(file, 2);
  put32(file, 8);
  put16(file, 0);
  return file + records;
}

inline std::string placeable(const std::string& metafile) {
  std::string s;
  put32(s, 0x9AC6CDD7u);
  put16(s, 0);
  for (uint16_t v : {0, 0, 100, 50}) put16(s, v);
  put16(s, 1440);
  put32(s, 0);
  put16(s, 0);
  return s + metafile;
}
