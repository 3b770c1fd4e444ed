/*
 * Hands kHelpLines, in table order, to drawPanel as top-left panel rows.
 */
#include "render/help.h"

#include <vector>

#include "render/text_panel.h"

void drawHelp() {
  std::vector<PanelRow> rows;
  for (const HelpLine& line : kHelpLines) rows.push_back({line.keys, line.action});
  drawPanel(rows, PanelCorner::kTopLeft);
}
