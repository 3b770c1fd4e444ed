// Start-up: the three texture slots.
#include "app/frmMain.h"

void frmMain::loadTextures() {}
