// The viewer's command line: texcoord-viewer [OPTIONS] [PATH], read before any display opens.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "import/placement.h"

// What the command line asks for.
enum class CommandAction {
  kRun,       // open the window on the scene
  kHelp,      // print the usage on stdout, exit 0
  kVersion,   // print the version on stdout, exit 0
  kBadUsage,  // print `error` and the usage on stderr, exit 2
  kThumbnail  // --thumbnail SIZE FILE OUT: a picture of FILE for a file manager, no display
};

struct CommandLine {
  CommandAction action = CommandAction::kRun;
  std::string path;     // a scene folder or a model file; empty for the program folder
  int clientWidth = 0;  // client area in pixels
  int clientHeight = 0;
  bool sizeGiven = false;  // --size was given; else a model gets a window to suit the screen
  std::string outputFile;  // --output: the PNG or JPEG the first frame goes to, or empty
  // --lighting on|off: the start state; unset, a model opens lit and a scene folder unlit
  std::optional<bool> lighting;
  bool wireframe = false;    // --wireframe: faces drawn as lines from the start
  std::optional<UpAxis> up;  // --up: a model's up axis, whatever the file says
  int thumbnailSize = 0;     // --thumbnail: the side of the square picture, in pixels
  std::string traceFile;     // --trace-frame: where the GL calls of the first frame are listed
  bool watch = false;        // --watch: reload the scene when its files change
  std::string error;         // why the usage is bad, for kBadUsage
};

// What a picture file is written as, by its extension (any case): .png, .jpg or .jpeg; a name
// with no extension (-, a pipe) is a PNG, any other extension none.
enum class PictureFormat { kNone, kPng, kJpeg };
PictureFormat pictureFormatFor(const std::string& path);

// The largest client side --size accepts, in pixels.
inline constexpr int kMaxClientSide = 16384;

// Parses the arguments after the program name. The client size starts at the given default.
CommandLine parseCommandLine(const std::vector<std::string>& args, int defaultWidth,
                             int defaultHeight);

// "WxH" with both sides from 1 to kMaxClientSide; false leaves width and height alone.
bool parseClientSize(const std::string& text, int& width, int& height);

// The usage text, options and keys, ending in a newline.
std::string usageText();

// "texcoord-viewer X.Y.Z" and a newline.
std::string versionText();

// The exit status for an action that ends the program before it opens a window.
int exitStatusFor(CommandAction action);
