/*
 * Routes the button's mouse messages to the handlers running its actions.
 */
#include "HoldButton.h"

namespace deckplayer {

BEGIN_MESSAGE_MAP(CHoldButton, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

}  // namespace deckplayer
