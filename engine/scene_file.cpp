#include "engine/scene_file.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/render.h"
#include "engine/trace.h"
#include "engine/ui.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace eng {

namespace {

constexpr int kMaxDepth = 64;    // nesting of nodes in one file
constexpr int kMaxFileDepth = 8; // files included through "file" nodes

// A file's bytes; empty when it cannot be read.
std::string wholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct JsonDoc {
  json_t* root = nullptr;
  ~JsonDoc() {
    if (root) json_decref(root);
  }
};

bool parseJson(const std::string& text, JsonDoc& doc, std::string* error) {
  json_error_t err;
  doc.root = json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &err);
  if (!doc.root || !json_is_object(doc.root)) {
    if (error)
      *error = doc.root ? "not an object"
                        : std::string("line ") + std::to_string(err.line) + ": " + err.text;
    return false;
  }
  return true;
}

double number(json_t* v, double def) {
  if (json_is_number(v)) {
    double d = json_number_value(v);
    return std::isfinite(d) ? d : def;
  }
  return def;
}

// A whole number, clamped to what an int holds (a cast of a larger double is
// undefined and in practice turns 1e10 into a negative number).
int integer(json_t* v, int def) {
  double d = number(v, def);
  return int(std::clamp(d, double(std::numeric_limits<int>::min()),
                        double(std::numeric_limits<int>::max())));
}

bool pair(json_t* v, double& a, double& b) {
  if (json_is_number(v)) {
    a = b = number(v, a);
    return true;
  }
  if (!json_is_array(v) || json_array_size(v) < 2) return false;
  a = number(json_array_get(v, 0), a);
  b = number(json_array_get(v, 1), b);
  return true;
}

std::string text(json_t* obj, const char* key) {
  json_t* v = json_object_get(obj, key);
  return json_is_string(v) ? json_string_value(v) : "";
}

std::shared_ptr<Node> buildNode(json_t* obj, int depth, int fileDepth);

// Scene files parsed once per run, by resolved path: the tree is built from
// the parsed form every time a screen needs it, and the timeline comes from
// the same parse. These caches live as long as the process (never taken
// apart at its exit, where freeing every parsed tree cost a run time for
// nothing).
using SharedJson = std::shared_ptr<json_t>;

std::map<std::string, SharedJson>& documentCache() {
  static auto* cache = new std::map<std::string, SharedJson>;
  return *cache;
}

// Scene files read and parsed on threads of their own ahead of the screen
// that loads them, the files they include with them; the main thread takes
// each one over when it needs it. A file that cannot be read or parsed here
// is left for the main thread to read again and report.
class ParseAhead {
public:
  ~ParseAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
    dropResults();
  }
  void submit(const std::string& path, const FileUtils::Places& places, int fileDepth) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!known_.insert(path).second) return;
      queue_.push_back({path, places, fileDepth});
      if (threads_.empty()) {
        // The hash seed is set once, here, before any thread parses.
        json_object_seed(0);
        unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < std::min(3u, cores - 1); ++i)
          threads_.emplace_back([this] { work(); });
      }
    }
    wake_.notify_one();
  }
  // True when the path was given to submit and not taken yet: `doc` is the
  // parsed file then (waited for, or parsed here when still queued), or
  // nullptr when it could not be.
  bool take(const std::string& path, SharedJson& doc) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!known_.count(path)) return false;
    auto q =
        std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; });
    if (q != queue_.end()) {
      Job job = std::move(*q);
      queue_.erase(q);
      busy_.insert(path);
      lock.unlock();
      run(job);
      lock.lock();
    }
    finished_.wait(lock, [&] { return !busy_.count(path); });
    auto it = results_.find(path);
    if (it == results_.end()) return false; // taken, or forgotten meanwhile
    json_t* root = it->second;
    results_.erase(it);
    doc = root ? SharedJson(root, json_decref) : nullptr;
    return true;
  }
  // Forgets everything parsed and queued; files under way are dropped when
  // they finish.
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    known_.clear();
    dropResults();
    ++generation_;
  }

private:
  struct Job {
    std::string path;
    FileUtils::Places places;
    int fileDepth = 0;
  };
  void dropResults() {
    for (auto& [path, root] : results_)
      if (root) json_decref(root);
    results_.clear();
  }
  // The files a parsed file includes, found as the main thread would find
  // them.
  void queueIncluded(json_t* obj, int depth, const Job& job) {
    if (!json_is_object(obj) || depth > kMaxDepth) return;
    json_t* file = json_object_get(obj, "file");
    if (json_is_string(file) && job.fileDepth < kMaxFileDepth) {
      std::string path = FileUtils::find(job.places, json_string_value(file));
      if (!path.empty()) submit(path, job.places, job.fileDepth + 1);
    }
    std::size_t i;
    json_t* child;
    json_array_foreach(json_object_get(obj, "children"), i, child) {
      queueIncluded(child, depth + 1, job);
    }
  }
  void run(const Job& job) {
    long generation;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      generation = generation_;
    }
    std::string body = wholeFile(job.path);
    JsonDoc doc;
    if (!body.empty() && parseJson(body, doc, nullptr))
      queueIncluded(json_object_get(doc.root, "root"), 0, job);
    else if (doc.root) {
      json_decref(doc.root);
      doc.root = nullptr;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_.erase(job.path);
      if (generation == generation_) {
        results_[job.path] = doc.root;
        doc.root = nullptr;
      }
    }
    finished_.notify_all();
  }
  void work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        busy_.insert(job.path);
      }
      run(job);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Job> queue_;
  std::set<std::string> known_, busy_;
  std::map<std::string, json_t*> results_; // each holds one reference
  std::vector<std::thread> threads_;
  long generation_ = 0;
  bool stopping_ = false;
};

ParseAhead& parseAhead() {
  static ParseAhead ahead;
  return ahead;
}

// The parsed file, or nullptr (reported) when it is missing or unreadable.
// Quiet: a file that is missing or cannot be read is left for the load that
// needs it to report.
SharedJson document(const std::string& file, const char* what, bool quiet = false) {
  std::string path = Director::instance().files().fullPathForFilename(file);
  if (path.empty()) {
    if (!quiet) reportMissing("scene-file", file);
    return nullptr;
  }
  auto& cache = documentCache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  if (SharedJson ahead; parseAhead().take(path, ahead) && ahead) {
    cache[path] = ahead;
    return ahead;
  }
  std::string body = wholeFile(path);
  JsonDoc doc;
  std::string err;
  if (body.empty() || !parseJson(body, doc, &err)) {
    if (quiet) return nullptr;
    if (body.empty()) err = "empty file";
    log("%s of %s cannot be read: %s", what, file.c_str(), err.c_str());
    reportMissing("scene-file", file);
    return nullptr;
  }
  SharedJson shared(doc.root, json_decref);
  doc.root = nullptr;
  cache[path] = shared;
  return shared;
}

std::shared_ptr<Node> loadTree(const std::string& file, int fileDepth) {
  if (fileDepth > kMaxFileDepth) {
    log("scene file %s: nested too deep", file.c_str());
    return Node::create();
  }
  SharedJson doc = document(file, "scene file");
  if (!doc) return Node::create();
  json_t* root = json_object_get(doc.get(), "root");
  if (!json_is_object(root)) {
    log("scene file %s has no root node", file.c_str());
    return Node::create();
  }
  return buildNode(root, 0, fileDepth);
}

// The pictures a tree will look up, nested files included, so that they can
// be decoded together before the tree asks for them one by one. False when a
// nested file could not be read.
bool collectPictures(json_t* obj, int depth, int fileDepth, std::vector<std::string>& out,
                     bool quiet = false) {
  if (!json_is_object(obj) || depth > kMaxDepth) return true;
  bool complete = true;
  for (const char* key : {"picture", "pressed"}) {
    json_t* v = json_object_get(obj, key);
    if (json_is_string(v) && *json_string_value(v)) out.push_back(json_string_value(v));
  }
  json_t* file = json_object_get(obj, "file");
  if (json_is_string(file) && fileDepth < kMaxFileDepth) {
    std::string path = Director::instance().files().fullPathForFilename(json_string_value(file));
    auto it = documentCache().find(path);
    if (!path.empty() && it == documentCache().end()) {
      document(json_string_value(file), "scene file", quiet);
      it = documentCache().find(path);
    }
    if (it != documentCache().end())
      complete = collectPictures(json_object_get(it->second.get(), "root"), 0, fileDepth + 1, out,
                                 quiet) &&
                 complete;
    else
      complete = false;
  }
  std::size_t i;
  json_t* child;
  json_array_foreach(json_object_get(obj, "children"), i, child) {
    complete = collectPictures(child, depth + 1, fileDepth, out, quiet) && complete;
  }
  return complete;
}

// Each parsed file's pictures, worked out once: a screen entered again asks
// for the same list. A file with a nested file that could not be read is
// walked again every time, so that every load reports what is missing.
std::map<const json_t*, std::vector<std::string>>& pictureListCache() {
  static auto* cache = new std::map<const json_t*, std::vector<std::string>>;
  return *cache;
}

void prefetchPicturesOf(const std::string& file, bool quiet) {
  SharedJson doc = document(file, "scene file", quiet);
  if (!doc) return;
  auto& lists = pictureListCache();
  auto it = lists.find(doc.get());
  if (it == lists.end()) {
    std::vector<std::string> pictures;
    if (!collectPictures(json_object_get(doc.get(), "root"), 0, 0, pictures, quiet)) {
      Director::instance().textures().prefetch(pictures);
      return;
    }
    it = lists.emplace(doc.get(), std::move(pictures)).first;
  }
  Director::instance().textures().prefetch(it->second);
}

// A node's keys, found in one walk over its object: a screen entered again
// builds its tree from the parsed files, and looking each key up on its own
// hashed every name a dozen times a node.
struct NodeFields {
  json_t *type = nullptr, *picture = nullptr, *pressed = nullptr, *rect = nullptr,
         *particles = nullptr, *autostart = nullptr, *text = nullptr, *fontSize = nullptr,
         *file = nullptr, *children = nullptr, *z = nullptr, *position = nullptr, *anchor = nullptr,
         *size = nullptr, *scale = nullptr, *rotation = nullptr, *opacity = nullptr,
         *color = nullptr, *visible = nullptr, *name = nullptr;
};

NodeFields fieldsOf(json_t* obj) {
  using Field = json_t* NodeFields::*;
  static constexpr std::pair<const char*, Field> kKeys[] = {
      {"type", &NodeFields::type},
      {"picture", &NodeFields::picture},
      {"pressed", &NodeFields::pressed},
      {"rect", &NodeFields::rect},
      {"particles", &NodeFields::particles},
      {"autostart", &NodeFields::autostart},
      {"text", &NodeFields::text},
      {"fontSize", &NodeFields::fontSize},
      {"file", &NodeFields::file},
      {"children", &NodeFields::children},
      {"z", &NodeFields::z},
      {"position", &NodeFields::position},
      {"anchor", &NodeFields::anchor},
      {"size", &NodeFields::size},
      {"scale", &NodeFields::scale},
      {"rotation", &NodeFields::rotation},
      {"opacity", &NodeFields::opacity},
      {"color", &NodeFields::color},
      {"visible", &NodeFields::visible},
      {"name", &NodeFields::name},
  };
  NodeFields f;
  const char* key;
  json_t* value;
  json_object_foreach(obj, key, value) {
    for (const auto& [name, field] : kKeys)
      if (key[0] == name[0] && std::strcmp(key, name) == 0) {
        f.*field = value;
        break;
      }
  }
  return f;
}

const char* textOf(json_t* v) {
  return json_is_string(v) ? json_string_value(v) : "";
}

void applyCommon(Node* n, const NodeFields& f) {
  double a, b;
  a = n->getPosition().x, b = n->getPosition().y;
  if (pair(f.position, a, b)) n->setPosition(a, b);
  a = n->getAnchorPoint().x, b = n->getAnchorPoint().y;
  if (pair(f.anchor, a, b)) n->setAnchorPoint({a, b});
  a = n->getContentSize().width, b = n->getContentSize().height;
  if (pair(f.size, a, b)) n->setContentSize({std::max(0.0, a), std::max(0.0, b)});
  a = n->getScaleX(), b = n->getScaleY();
  if (pair(f.scale, a, b)) n->setScale(a, b);
  n->setRotation(number(f.rotation, n->getRotation()));
  n->setOpacity(integer(f.opacity, n->getOpacity()));
  json_t* col = f.color;
  if (json_is_array(col) && json_array_size(col) >= 3) {
    auto c = [&](int i) {
      return std::uint8_t(std::clamp(number(json_array_get(col, i), 255), 0.0, 255.0));
    };
    n->setColor({c(0), c(1), c(2)});
  }
  if (json_is_boolean(f.visible)) n->setVisible(json_is_true(f.visible));
  const char* name = textOf(f.name);
  if (*name) n->setName(name);
}

std::shared_ptr<Node> buildNode(const NodeFields& f, int depth, int fileDepth) {
  if (depth > kMaxDepth) return Node::create();
  const char* type = textOf(f.type);
  std::shared_ptr<Node> n;
  if (std::strcmp(type, "sprite") == 0) {
    auto s = Sprite::create();
    const char* pic = textOf(f.picture);
    if (*pic) s->setTexture(pic);
    json_t* rect = f.rect;
    if (json_is_array(rect) && json_array_size(rect) >= 4) {
      Rect r(number(json_array_get(rect, 0), 0), number(json_array_get(rect, 1), 0),
             std::max(0.0, number(json_array_get(rect, 2), 0)),
             std::max(0.0, number(json_array_get(rect, 3), 0)));
      s->setTextureRect(r);
    }
    n = s;
  } else if (std::strcmp(type, "button") == 0) {
    n = Button::create(textOf(f.picture), textOf(f.pressed));
  } else if (std::strcmp(type, "particles") == 0) {
    auto p = ParticleSystem::create(textOf(f.particles));
    if (json_is_false(f.autostart)) p->stop();
    n = p;
  } else if (std::strcmp(type, "label") == 0) {
    n = Label::create(textOf(f.text), number(f.fontSize, 24));
  } else if (std::strcmp(type, "file") == 0) {
    n = loadTree(textOf(f.file), fileDepth + 1);
    n->setAnchorPoint({0, 0});
  } else {
    n = Node::create();
  }
  applyCommon(n.get(), f);
  json_t* kids = f.children;
  if (json_is_array(kids)) {
    std::size_t i;
    json_t* child;
    json_array_foreach(kids, i, child) {
      if (!json_is_object(child)) continue;
      NodeFields cf = fieldsOf(child);
      auto c = buildNode(cf, depth + 1, fileDepth);
      n->addChild(c, integer(cf.z, 0));
    }
  }
  return n;
}

std::shared_ptr<Node> buildNode(json_t* obj, int depth, int fileDepth) {
  return buildNode(fieldsOf(obj), depth, fileDepth);
}

TrackProperty propertyOf(const std::string& s, bool& ok) {
  ok = true;
  if (s == "position") return TrackProperty::Position;
  if (s == "scale") return TrackProperty::Scale;
  if (s == "rotation") return TrackProperty::Rotation;
  if (s == "opacity") return TrackProperty::Opacity;
  if (s == "color") return TrackProperty::Color;
  if (s == "visible") return TrackProperty::Visible;
  if (s == "picture") return TrackProperty::Picture;
  ok = false;
  return TrackProperty::Position;
}

std::map<std::string, std::shared_ptr<const TimelineData>>& timelineCache() {
  static auto* cache = new std::map<std::string, std::shared_ptr<const TimelineData>>;
  return *cache;
}

} // namespace

static std::shared_ptr<TimelineData> timelineFrom(json_t* file, const std::string& name);

std::shared_ptr<Node> parseSceneText(const std::string& body, const std::string& name,
                                     std::string* error) {
  JsonDoc doc;
  if (!parseJson(body, doc, error)) return nullptr;
  json_t* root = json_object_get(doc.root, "root");
  if (!json_is_object(root)) {
    if (error) *error = "no root node in " + name;
    return nullptr;
  }
  return buildNode(root, 0, 0);
}

std::shared_ptr<TimelineData> parseTimelineText(const std::string& body, const std::string& name,
                                                std::string* error) {
  JsonDoc doc;
  if (!parseJson(body, doc, error)) return nullptr;
  return timelineFrom(doc.root, name);
}

static std::shared_ptr<TimelineData> timelineFrom(json_t* file, const std::string& name) {
  auto data = std::make_shared<TimelineData>();
  data->source = name;
  json_t* tl = json_object_get(file, "timeline");
  if (!json_is_object(tl)) return data; // a file without animations
  data->duration = std::max(0, integer(json_object_get(tl, "duration"), 0));
  std::size_t i;
  json_t* v;
  json_array_foreach(json_object_get(tl, "animations"), i, v) {
    std::string n = text(v, "name");
    if (n.empty()) continue;
    AnimationRange r;
    r.start = std::max(0, integer(json_object_get(v, "start"), 0));
    r.end = std::max(r.start, integer(json_object_get(v, "end"), r.start));
    data->animations[n] = r;
  }
  json_array_foreach(json_object_get(tl, "tracks"), i, v) {
    if (!json_is_object(v)) continue;
    bool ok;
    Track tr;
    tr.nodePath = text(v, "node");
    tr.property = propertyOf(text(v, "property"), ok);
    if (!ok) continue;
    std::size_t k;
    json_t* key;
    json_array_foreach(json_object_get(v, "keys"), k, key) {
      if (!json_is_object(key)) continue;
      Keyframe kf;
      kf.frame = std::max(0, integer(json_object_get(key, "frame"), 0));
      json_t* val = json_object_get(key, "value");
      if (json_is_array(val)) {
        for (std::size_t c = 0; c < 3 && c < json_array_size(val); ++c)
          kf.v[c] = number(json_array_get(val, c), 0);
      } else if (json_is_number(val)) {
        kf.v[0] = kf.v[1] = number(val, 0);
      } else if (json_is_boolean(val)) {
        kf.flag = json_is_true(val);
      } else if (json_is_string(val)) {
        kf.text = json_string_value(val);
      }
      std::string ease = text(key, "ease");
      kf.ease = ease == "in" ? 1 : ease == "out" ? 2 : ease == "inout" ? 3 : 0;
      tr.keys.push_back(kf);
    }
    std::stable_sort(tr.keys.begin(), tr.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
    if (!tr.keys.empty()) data->tracks.push_back(std::move(tr));
  }
  return data;
}

std::shared_ptr<Node> loadSceneFile(const std::string& file) {
  prefetchPicturesOf(file, false);
  auto n = loadTree(file, 0);
  if (n->getName().empty()) n->setName(file);
  return n;
}

void readSceneFilesAhead(const std::vector<std::string>& files) {
  Renderer* renderer = Director::instance().renderer();
  if (!renderer || !renderer->decodesAhead()) return;
  const FileUtils& fileUtils = Director::instance().files();
  FileUtils::Places places = fileUtils.places();
  for (const std::string& file : files) {
    std::string path = fileUtils.fullPathForFilename(file);
    if (!path.empty() && !documentCache().count(path)) parseAhead().submit(path, places, 0);
  }
}

void prefetchSceneFile(const std::string& file) {
  // Offscreen, nothing is decoded ahead: the file is read when it is loaded.
  Renderer* renderer = Director::instance().renderer();
  if (!renderer || !renderer->decodesAhead()) return;
  prefetchPicturesOf(file, true);
}

TimelinePtr loadTimeline(const std::string& file) {
  auto& cache = timelineCache();
  auto it = cache.find(file);
  if (it != cache.end()) return std::make_shared<Timeline>(it->second);
  std::shared_ptr<const TimelineData> data;
  if (SharedJson doc = document(file, "timeline")) data = timelineFrom(doc.get(), file);
  if (!data) {
    auto empty = std::make_shared<TimelineData>();
    empty->source = file;
    data = empty;
  }
  cache[file] = data;
  return std::make_shared<Timeline>(data);
}

void clearSceneFileCache() {
  parseAhead().clear();
  timelineCache().clear();
  pictureListCache().clear();
  documentCache().clear();
  clearParticleFileCache();
}

} // namespace eng
