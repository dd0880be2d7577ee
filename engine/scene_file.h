// Loads scene files (docs/content-format.md): node trees with pictures,
// editor buttons, particles, labels, nested files and a timeline.
#pragma once

#include "engine/node.h"
#include "engine/timeline.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

// The node tree of a scene file. A missing or unreadable file gives an empty
// node (logged, traced as missing content), so the screen still works.
std::shared_ptr<Node> loadSceneFile(const std::string& file);
// Starts decoding the pictures a scene file will look up, off the main
// thread where the renderer can (a screen about to come); nothing, not even
// reading the file, where it cannot. Says nothing of a file that is missing
// or damaged: the load that needs it does.
void prefetchSceneFile(const std::string& file);
// Reads and parses these scene files and the files they include on threads
// of their own, where the renderer reads ahead (a window), so that loading
// them later builds nodes only; the main thread waits only for a file it
// needs before it is done. Nothing headless, nor for files parsed already.
void readSceneFilesAhead(const std::vector<std::string>& files);
// The timeline of a scene file, ready to be run on a node. A missing file or
// one without a timeline gives an empty timeline.
TimelinePtr loadTimeline(const std::string& file);

// The same from text (tests, fuzzing). Return nullptr and set `error` when
// the text is not a scene file.
std::shared_ptr<Node> parseSceneText(const std::string& text, const std::string& name,
                                     std::string* error = nullptr);
std::shared_ptr<TimelineData> parseTimelineText(const std::string& text, const std::string& name,
                                                std::string* error = nullptr);

// Forgets cached timelines, scene and particle files (content changed on
// disk).
void clearSceneFileCache();

} // namespace eng
