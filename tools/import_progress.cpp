/*
 * Cuts the fraction down to a whole percent from 0 to 100, so 0.429 shows as 42 %.
 */
#include "tools/import_progress.h"

#include <algorithm>

#include "platform/text.h"

std::string terminalProgress(const std::string& name, float fraction, int& shown) {
  const int percent = std::clamp(static_cast<int>(fraction * 100.0f), 0, 100);
  if (percent <= shown) return {};
  shown = percent;
  return "\rtexcoord-scene: importing " + platform::printableText(name) + "  " +
         std::to_string(percent) + " %";
}
