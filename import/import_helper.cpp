/*
 * Writes import options as command-line arguments and reads them back, both with the spellings
 * below, so that the two directions stay in step. Order matters for the slot rules: a slot
 * argument opens a rule, and the materials after it belong to that rule until the next slot.
 * Parsing stops at the first argument it does not know.
 */
#include "import/import_helper.h"

#include <cstdlib>

namespace {

constexpr const char* kUp = "--up=";
constexpr const char* kUpFromFile = "--up-from-file";
constexpr const char* kKeepCoordinates = "--keep-coordinates";
constexpr const char* kCentre = "--centre";
constexpr const char* kPoints = "--points";
constexpr const char* kSlot = "--slot=";
constexpr const char* kMaterial = "--material=";

// `rest` is set only on a match, and is empty when nothing follows the prefix.
bool startsWith(const std::string& text, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (text.compare(0, p.size(), p) != 0) return false;
  rest = text.substr(p.size());
  return true;
}

// A whole decimal number from 0 to `most`; -1 when the text is not one.
int number(const std::string& text, int most) {
  // Nine digits at most keep the value within an int, so atoi cannot overflow; signs and spaces
  // are refused.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const int n = std::atoi(text.c_str());
  return n <= most ? n : -1;
}

}  // namespace

void appendHelperOptions(const ImportOptions& options, std::vector<std::string>& args) {
  args.push_back(kUp + std::to_string(static_cast<int>(options.up)));
  if (options.upFromFile) args.push_back(kUpFromFile);
  if (!options.fit) args.push_back(kKeepCoordinates);
  if (options.centre) args.push_back(kCentre);
  if (options.points) args.push_back(kPoints);
  // A rule for slot 2 with materials a and b becomes --slot=2 --material=a --material=b.
  for (const SlotRule& rule : options.rules) {
    args.push_back(kSlot + std::to_string(rule.slot));
    for (const std::string& m : rule.materials) args.push_back(kMaterial + m);
  }
}

bool parseHelperOptions(const std::vector<std::string>& args, ImportOptions& options,
                        std::string& error) {
  options = ImportOptions{};
  // The helper ends right after the import: assimp's scene is left to the process's end; and
  // its crash is contained: the model's file may be mapped.
  options.leaveReaderToExit = true;
  options.mapModelFile = true;
  for (const std::string& arg : args) {
    std::string rest;
    // A number out of range fails this test and falls through to the error at the end.
    if (startsWith(arg, kUp, rest) && number(rest, static_cast<int>(UpAxis::kNegX)) >= 0) {
      options.up = static_cast<UpAxis>(number(rest, static_cast<int>(UpAxis::kNegX)));
    } else if (arg == kUpFromFile) {
      options.upFromFile = true;
    } else if (arg == kKeepCoordinates) {
      options.fit = false;
    } else if (arg == kCentre) {
      options.centre = true;
    } else if (arg == kPoints) {
      options.points = true;
    } else if (startsWith(arg, kSlot, rest) && number(rest, kTextureSlots - 1) >= 0) {
      options.rules.push_back(SlotRule{number(rest, kTextureSlots - 1), {}});
    } else if (startsWith(arg, kMaterial, rest) && !options.rules.empty()) {
      // The name is taken whole, even with an equals sign in it; a material before any slot has no
      // rule to join and is refused.
      options.rules.back().materials.push_back(rest);
    } else {
      error = "an argument of no known form: " + arg;
      return false;
    }
  }
  return true;
}
