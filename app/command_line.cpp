/*
 * Turns the argument list into one CommandLine in a single left-to-right pass, and builds the
 * texts and the exit status for the runs that end without a window. Nothing is printed here:
 * badUsage packs the message into the returned value, so the first error ends the pass and the
 * action tells what to do next. Options that take a value share optionValue, which also steps the
 * index past a separate value. The thumbnail form has its own grammar and is handed over whole
 * before the pass begins.
 */
#include "app/command_line.h"

#include <cctype>
#include <charconv>

#include "app/thumbnail.h"
#include "render/help.h"

#ifndef TEXCOORD_VERSION
#error "TEXCOORD_VERSION comes from the build: the project's version"
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

constexpr const char* kSizeOption = "--size";
constexpr const char* kOutputOption = "--output";
constexpr const char* kTraceOption = "--trace-frame";
constexpr const char* kLightingOption = "--lighting";
constexpr const char* kUpOption = "--up";
constexpr size_t kKeyColumn = 22;  // where the keys' actions start in the usage

// A side of the client area: decimal digits only, 1 to kMaxClientSide.
bool parseSide(const char* first, const char* last, int& side) {
  // With nothing between first and last there is no character for the sign test to read; "x480"
  // and "640x" both end here.
  if (first == last) return false;
  int value = 0;
  // from_chars skips no spaces and ignores the locale. It stops at the first character that does
  // not fit, so "480px" leaves end short of last, and a number too large for int comes back as an
  // error in ec.
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || *first == '+' || *first == '-') return false;
  if (value < 1 || value > kMaxClientSide) return false;
  side = value;
  return true;
}

// Works on a copy, so what was parsed before the error stays in the result, and a caller may
// assign the result to the object it passed in, as takeSize does.
CommandLine badUsage(CommandLine line, const std::string& error) {
  line.action = CommandAction::kBadUsage;
  line.error = error;
  return line;
}

// Reads the size from `text`; a bad size makes the whole line bad.
bool takeSize(CommandLine& line, const std::string& text) {
  if (parseClientSize(text, line.clientWidth, line.clientHeight)) return true;
  line = badUsage(line, "bad size '" + text + "': expected WxH, each from 1 to " +
                            std::to_string(kMaxClientSide) + " pixels");
  return false;
}

// kMissing means the option was the last argument. An empty value, as in "--output=", is still
// kGiven, so a branch that cannot use one has to test for it.
enum class OptionValue { kOtherArgument, kMissing, kGiven };

// The value of `option` when args[i] is that option: the next argument (i moves past it), or
// what follows "option=".
OptionValue optionValue(const std::vector<std::string>& args, size_t& i, const char* option,
                        std::string& value) {
  const std::string& arg = args[i];
  // Matching with the "=" included keeps longer names apart: "--sizes=9" does not start with
  // "--size=" and counts as another argument.
  const std::string withEquals = std::string(option) + "=";
  if (arg.rfind(withEquals, 0) == 0) {
    value = arg.substr(withEquals.size());
    return OptionValue::kGiven;
  }
  if (arg != option) return OptionValue::kOtherArgument;
  if (i + 1 == args.size()) return OptionValue::kMissing;
  // The next argument is taken whatever it looks like. That lets "--up -Y" work, and it makes
  // "--size --watch" fail with "--watch" as the bad size.
  value = args[++i];
  return OptionValue::kGiven;
}

}  // namespace

PictureFormat pictureFormatFor(const std::string& path) {
  // The last dot counts only after the last slash. In "out.d/shot" the dot is at 3 and the slash
  // at 5, so the name has no extension.
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A name without an extension (-, /dev/stdout, a pipe) takes a PNG.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return PictureFormat::kPng;
  // "shot.PNG" gives "PNG", lower-cased below to match; "shot." gives an empty extension, which is
  // kNone and not a PNG.
  std::string extension = path.substr(dot + 1);
  // tolower is undefined for negative values other than EOF, and a plain char from a non-ASCII
  // name can be negative, hence the cast.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "png") return PictureFormat::kPng;
  if (extension == "jpg" || extension == "jpeg") return PictureFormat::kJpeg;
  return PictureFormat::kNone;
}

bool parseClientSize(const std::string& text, int& width, int& height) {
  // Splits at the first x of either case. "640x480x2" leaves "480x2" for the height, which
  // parseSide refuses.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  // Both sides go into locals first, so a good width followed by a bad height changes neither
  // output.
  int w = 0, h = 0;
  const char* begin = text.data();
  if (!parseSide(begin, begin + x, w) || !parseSide(begin + x + 1, begin + text.size(), h))
    return false;
  width = w;
  height = h;
  return true;
}

CommandLine parseCommandLine(const std::vector<std::string>& args, int defaultWidth,
                             int defaultHeight) {
  CommandLine line;
  line.clientWidth = defaultWidth;
  line.clientHeight = defaultHeight;
  // This form is recognised only as the first argument; the pass below has no branch for it.
  if (!args.empty() && args[0] == kThumbnailOption) {
    std::string error;
    if (parseThumbnailArguments(args, line.thumbnailSize, line.path, line.outputFile, error))
      line.action = CommandAction::kThumbnail;
    else
      line = badUsage(line, error);
    return line;
  }
  bool optionsEnded = false;
  std::string value;
  for (size_t i = 0; i < args.size(); ++i) {
    // Stays bound to the option itself even after optionValue has moved i on to its value.
    const std::string& arg = args[i];
    // A lone "-" is one character long and so counts as a PATH. After "--" every argument does,
    // even "--watch" or a second "--".
    const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
    if (!isOption) {
      if (!line.path.empty()) return badUsage(line, "more than one PATH: '" + arg + "'");
      if (arg.empty()) return badUsage(line, "empty PATH");
      line.path = arg;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Returning at once makes the order count: "--help --bogus" asks for help, while "--bogus
      // --help" is bad usage.
      line.action = CommandAction::kHelp;
      return line;
    } else if (arg == "--version") {
      line.action = CommandAction::kVersion;
      return line;
    } else if (const auto size = optionValue(args, i, kSizeOption, value);
               size != OptionValue::kOtherArgument) {
      // The calls that did not match changed nothing: optionValue touches i and value only when
      // args[i] is the option asked for, so the chain can try one after another.
      if (size == OptionValue::kMissing) return badUsage(line, "--size needs a value WxH");
      if (!takeSize(line, value)) return line;
      line.sizeGiven = true;
    } else if (const auto output = optionValue(args, i, kOutputOption, value);
               output != OptionValue::kOtherArgument) {
      if (output == OptionValue::kMissing || value.empty())
        return badUsage(line, "--output needs a file name");
      // "-" has no dot and passes as a PNG; "shot.gif" gives kNone and is refused before any
      // drawing starts.
      if (pictureFormatFor(value) == PictureFormat::kNone)
        return badUsage(line, "--output '" + value + "': the picture is written as .png or .jpg");
      line.outputFile = value;
    } else if (const auto trace = optionValue(args, i, kTraceOption, value);
               trace != OptionValue::kOtherArgument) {
      if (trace == OptionValue::kMissing || value.empty())
        return badUsage(line, "--trace-frame needs a file name");
      line.traceFile = value;
    } else if (arg == "--watch") {
      line.watch = true;
    } else if (const auto lighting = optionValue(args, i, kLightingOption, value);
               lighting != OptionValue::kOtherArgument) {
      if (lighting == OptionValue::kMissing || (value != "on" && value != "off"))
        return badUsage(line, "--lighting needs on or off");
      // Storing false still gives the optional a value, which keeps "--lighting off" distinct from
      // no --lighting at all.
      line.lighting = value == "on";
    } else if (arg == "--wireframe") {
      line.wireframe = true;
    } else if (const auto up = optionValue(args, i, kUpOption, value);
               up != OptionValue::kOtherArgument) {
      // Holds no value until parseUpAxis succeeds; both failing cases return before it is read.
      UpAxis axis;
      if (up == OptionValue::kMissing || !parseUpAxis(value, axis))
        return badUsage(line, "--up needs an axis: +Y, -Y, +Z, -Z, +X or -X");
      line.up = axis;
    } else {
      return badUsage(line, "unknown option '" + arg + "'");
    }
  }
  // An empty argument list also ends here, with action kRun, no path and the default size.
  return line;
}

std::string usageText() {
  std::string text =
      "usage: texcoord-viewer [OPTIONS] [PATH]\n"
      "       texcoord-viewer --thumbnail SIZE FILE OUT.png\n"
      "\n"
      "Walks through a textured triangle scene drawn from OpenGL vertex arrays.\n"
      "PATH is a scene folder (Vertices.sng, Normals.sng, Colors.sng, TexCoords.sng,\n"
      "TextureId.sng and the TGA textures) or a model file (glTF, GLB, OBJ, STL, PLY,\n"
      "FBX, COLLADA, 3DS and the other formats assimp reads); without PATH the scene is\n"
      "the one in the folder that holds the program. A model opens lit and framed, and\n"
      "the mouse turns it about its centre; O switches to the walk and back.\n"
      "\n"
      "options:\n"
      "  --size WxH          client area in pixels (default 312x213; a model: two thirds\n"
      "                      of the screen, at most 1280x800)\n"
      "  --output FILE.png   draw the first frame into FILE.png (FILE.jpg: a JPEG; - for\n"
      "                      standard output) and exit, with no frame rate; needs no\n"
      "                      display\n"
      "  --lighting on|off   start lit or unlit (default: a model lit, a scene unlit)\n"
      "  --wireframe         start with the faces drawn as lines\n"
      "  --up AXIS           a model's up axis, +Y, -Y, +Z, -Z, +X or -X (default: what\n"
      "                      the file says, else +Y)\n"
      "  --thumbnail SIZE FILE OUT.png\n"
      "                      a SIZE x SIZE picture of the model FILE for file managers:\n"
      "                      lit, framed, no read-out, transparent around it; no display\n"
      "  --watch             reload the scene or model whenever one of its files changes\n"
      "  --trace-frame FILE  list the GL calls of the first frame in FILE\n"
      "  --help              print this help and exit\n"
      "  --version           print the version and exit\n"
      "\n"
      "keys and mouse:\n";
  // Keys of 5 characters get 22 - 5 = 17 spaces, so the actions line up. At 22 or more the
  // subtraction would give no gap or wrap around as a size_t, so one space is used instead.
  for (const HelpLine& line : kHelpLines) {
    const std::string keys = line.keys;
    text += "  " + keys +
            std::string(keys.size() < kKeyColumn ? kKeyColumn - keys.size() : 1, ' ') +
            line.action + "\n";
  }
  return text +
         "\n"
         "Exit status: 0 done, 1 PATH cannot be opened, no OpenGL or FILE.png not written,\n"
         "2 bad usage.\n";
}

std::string versionText() {
  return std::string("texcoord-viewer ") + TEXCOORD_VERSION + "\n";
}

int exitStatusFor(CommandAction action) {
  // A thumbnail gets 0 here too: this status speaks for the command line, not for whether the
  // picture could be made.
  return action == CommandAction::kBadUsage ? kExitUsage : kExitOk;
}
