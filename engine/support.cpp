// The small services every backend shares: the trace, files and search
// paths, the texture cache, traced settings and audio, in-memory stand-ins.
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/settings.h"
#include "engine/trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace eng {

// ------------------------------------------------------------------- trace

namespace {
// Length of the well-formed UTF-8 sequence starting at s[i], 0 when it is not.
std::size_t utf8Length(const std::string& s, std::size_t i) {
  // Bytes are compared as unsigned, since a plain char may be signed and would make every byte
  // from 0x80 up negative.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  // The lead byte gives the length. 0x80 to 0xC1 can start nothing: they are continuation bytes or
  // the leads of overlong two-byte forms. Above 0xF4 lie values past U+10FFFF. For the bytes C3 A9
  // the result is 2.
  std::size_t n = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
  // The length check comes before any following byte is read, so a sequence cut off by the end of
  // the text counts as malformed.
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  // These second-byte limits refuse overlong three-byte forms (E0 below A0) and the UTF-16
  // surrogates (ED above 9F). The continuation test alone would let both through.
  if (n == 3 && ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) > 0x9F))) return 0;
  // The same for four bytes: F0 below 90 is overlong, F4 above 8F lies past U+10FFFF.
  if (n == 4 && ((c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) > 0x8F))) return 0;
  return n;
}
} // namespace

// Trace lines must stay valid JSON whatever a server or a file sent: bytes
// that are not well-formed UTF-8 become U+FFFD.
std::string jsonQuote(const std::string& s) {
  std::string out = "\"";
  // The index moves inside the body, by the whole sequence or by one byte.
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      std::size_t n = utf8Length(s, i);
      if (n == 0) {
        out += "\\ufffd";
        // Only the bad byte is skipped, so reading picks up again at the next possible lead byte.
        // A text ending in the cut-off pair E2 82 gives two replacement characters.
        ++i;
      } else {
        out.append(s, i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20 || c == 0x7f) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out += char(c);
      }
    }
    ++i;
  }
  return out + "\"";
}

// Fields are searched in order, so with a duplicate key the first one wins. The pointer leads into
// the record itself and must not outlive it or a change to its fields.
const TraceValue* TraceRecord::find(const std::string& key) const {
  for (auto& f : fields)
    if (f.first == key) return &f.second;
  return nullptr;
}

// An absent field and one of another type both read as empty; numbers are not turned into text
// here, and raw JSON is not handed out either.
std::string TraceRecord::str(const std::string& key) const {
  auto* v = find(key);
  if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
  return "";
}

// Accepts each numeric alternative, with true as 1 and false as 0. Absent fields and texts give 0,
// so a caller who must tell 0 from absent needs find().
double TraceRecord::num(const std::string& key) const {
  auto* v = find(key);
  if (!v) return 0;
  if (std::holds_alternative<double>(*v)) return std::get<double>(*v);
  if (std::holds_alternative<std::int64_t>(*v)) return double(std::get<std::int64_t>(*v));
  if (std::holds_alternative<bool>(*v)) return std::get<bool>(*v) ? 1 : 0;
  return 0;
}

bool TraceRecord::flag(const std::string& key) const {
  auto* v = find(key);
  return v && std::holds_alternative<bool>(*v) && std::get<bool>(*v);
}

// Builds one line without its newline; emit() adds that. Fields keep the order they were given in,
// and duplicate keys are written twice.
std::string TraceRecord::json() const {
  char tbuf[32];
  std::snprintf(tbuf, sizeof tbuf, "%.4f", t);
  std::string out = "{\"t\":" + std::string(tbuf) + ",\"event\":" + jsonQuote(event);
  for (auto& [k, v] : fields) {
    out += "," + jsonQuote(k) + ":";
    if (std::holds_alternative<bool>(v))
      out += std::get<bool>(v) ? "true" : "false";
    else if (std::holds_alternative<std::int64_t>(v))
      out += std::to_string(std::get<std::int64_t>(v));
    else if (std::holds_alternative<double>(v)) {
      char buf[32];
      // Six significant digits: 0.25 stays 0.25, but 1234567.0 becomes 1.23457e+06. Whole numbers
      // that must stay exact belong in the std::int64_t alternative.
      std::snprintf(buf, sizeof buf, "%.6g", std::get<double>(v));
      out += buf;
    } else if (auto* raw = std::get_if<TraceJson>(&v))
      out += raw->text;
    else
      out += jsonQuote(std::get<std::string>(v));
  }
  return out + "}";
}

Trace& Trace::instance() {
  static Trace t;
  return t;
}

bool Trace::openFile(const std::string& path) {
  // An earlier trace file is closed first, so its handle is not lost. Opening with "w" empties an
  // existing file; on failure file_ is null and only the observer and the recording still get
  // records.
  closeFile();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) log("trace: cannot write %s", path.c_str());
  return file_ != nullptr;
}

void Trace::closeFile() {
  if (file_) std::fclose(file_);
  // Nulling the handle makes a second call harmless and tells emit() that no file is open.
  file_ = nullptr;
}

void Trace::emit(const std::string& event,
                 std::initializer_list<std::pair<std::string, TraceValue>> fields) {
  // Nothing is copied for a record that goes nowhere (most runs).
  if (!active()) return;
  TraceRecord r;
  r.event = event;
  r.fields.assign(fields.begin(), fields.end());
  emit(std::move(r));
}

void Trace::emit(TraceRecord r) {
  // The time is stamped here, replacing whatever the caller left in t, so all records share the
  // director's game clock.
  r.t = Director::instance().getGameTime();
  // Tested again because traceUnstored() comes straight to this overload without the check in the
  // other one.
  if (!file_ && !recording_ && !observer_) return;
  if (file_) {
    std::string line = r.json();
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    // Flushed after each line, so the lines written so far survive if the process dies.
    std::fflush(file_);
  }
  // The observer must see the record before the next line moves it into records_.
  if (observer_) observer_(r);
  if (recording_) records_.push_back(std::move(r));
}

TraceJson rectJson(const Rect& r) {
  // As "[%.1f,%.1f,%.1f,%.1f]" would print it (to_chars with a precision
  // rounds as printf does), without printf's cost: every level's buttons
  // are traced each time it is built.
  char text[128];
  char* at = text;
  char* const end = text + sizeof text;
  const double values[4] = {r.origin.x, r.origin.y, r.size.width, r.size.height};
  for (int i = 0; i < 4; ++i) {
    *at++ = i == 0 ? '[' : ',';
    auto [next, ec] = std::to_chars(at, end - 1, values[i], std::chars_format::fixed, 1);
    if (ec != std::errc()) {
      // Beyond what a screen holds: printf's form, all of it.
      const char* form = "[%.1f,%.1f,%.1f,%.1f]";
      // The first call only measures and the second writes. Three coordinates of 1e40 take 43
      // characters each and already exceed the 128-byte buffer.
      int n = std::snprintf(nullptr, 0, form, values[0], values[1], values[2], values[3]);
      std::string wide(std::size_t(std::max(n, 0)), '\0');
      std::snprintf(wide.data(), wide.size() + 1, form, values[0], values[1], values[2], values[3]);
      return {wide};
    }
    at = next;
  }
  *at++ = ']';
  // A rect at 0, 0 of size 10.25 by 5 gives [0.0,0.0,10.2,5.0]: 10.25 is an exact tie, which goes
  // to the even digit.
  return {std::string(text, at)};
}

void reportMissing(const std::string& kind, const std::string& name) {
  // The log names each kind and name once, while the trace line below is written for each call.
  logOnce("missing:" + kind + ":" + name, "missing " + kind + ": " + name);
  trace("missing", {{"kind", kind}, {"name", name}});
}

// ------------------------------------------------------------------- files

void FileUtils::setWritablePath(const std::string& path) {
  writable_ = path.empty() ? "./" : path;
  // The trailing slash matters to inFolder(): with it, "/data/w/" does not match
  // "/data/work/a.png". An empty path has become "./" by now.
  if (writable_.back() != '/') writable_ += '/';
  // What may be remembered depends on the writable folder, so the remembered paths go, and the
  // resolved form is worked out anew on next use.
  found_.clear();
  resolvedFolders_.clear();
  writableResolved_ = false;
}

namespace {

std::string searchFor(const std::string& name, const std::string& root,
                      const std::vector<std::string>& searchPaths) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The first hit wins, so earlier search paths override later ones and the root. With the search
  // path "hd", "click.ogg" is tried as hd/click.ogg, click.ogg and sounds/click.ogg under the
  // root. Folders of that name do not count, and the error code keeps file system errors from
  // throwing.
  for (auto& sp : searchPaths) {
    std::string p = root + "/" + sp + "/" + name;
    if (fs::is_regular_file(p, ec)) return p;
  }
  std::string p = root + "/" + name;
  if (fs::is_regular_file(p, ec)) return p;
  // A bare sound name is found among the sounds.
  p = root + "/sounds/" + name;
  if (fs::is_regular_file(p, ec)) return p;
  return "";
}

// Whether `path` lies in `folder` (given with its trailing '/'), as text.
bool inFolder(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0;
}

} // namespace

std::string FileUtils::find(const Places& places, const std::string& name) {
  // Unlike fullPathForFilename(), this refuses absolute names. It works from its arguments alone
  // and neither reads nor fills the remembered paths.
  if (name.empty() || name[0] == '/') return "";
  return searchFor(name, places.root, places.searchPaths);
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty()) return "";
  std::error_code ec;
  // Absolute names skip the search paths and are checked on disk each time.
  if (name[0] == '/') return std::filesystem::is_regular_file(name, ec) ? name : "";
  // A remembered path is returned without looking at the disk again. Misses are not remembered, so
  // a file that appears later is found.
  if (auto it = found_.find(name); it != found_.end()) return it->second;
  std::string p = searchFor(name, root_, searchPaths_);
  // The writable folder may share the content root (tests do): files come
  // and go there, so only what is found outside it is remembered.
  if (!p.empty() && !inFolder(p, writable_) && !inFolder(resolvedPath(p), resolvedWritable()))
    found_.emplace(name, p);
  return p;
}

const std::string& FileUtils::resolvedWritable() const {
  if (!writableResolved_) {
    std::error_code ec;
    // If resolving fails the result is empty. Every path begins with the empty text, so
    // fullPathForFilename() then remembers nothing.
    resolvedWritable_ = std::filesystem::weakly_canonical(writable_, ec).string();
    writableResolved_ = true;
  }
  return resolvedWritable_;
}

std::string FileUtils::resolvedPath(const std::string& file) const {
  // A pack's files share a few folders: each folder's links are followed
  // once, and the file's own name only when it is a link itself.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path path(file);
  fs::path leaf = path.filename();
  // These names cannot simply be appended to a resolved folder: an empty one, "." and ".." name no
  // file of their own, and a link may lead to another folder. symlink_status() looks at the link
  // itself, not at its target.
  if (leaf.empty() || leaf == "." || leaf == ".." || fs::is_symlink(fs::symlink_status(path, ec)))
    return fs::weakly_canonical(path, ec).string();
  std::string folder = path.parent_path().string();
  // For content/a.png and content/b.png the folder is resolved for the first and taken from the
  // map for the second.
  auto [it, added] = resolvedFolders_.try_emplace(folder);
  if (added) it->second = fs::weakly_canonical(folder, ec).string();
  return (fs::path(it->second) / leaf).string();
}

std::string FileUtils::readText(const std::string& name) const {
  std::string path = fullPathForFilename(name);
  // A missing file and an empty one both give an empty text; callers who must tell them apart have
  // to look up the path first.
  if (path.empty()) return "";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// ---------------------------------------------------------------- textures

std::shared_ptr<Texture> TextureCache::get(const std::string& file) {
  if (file.empty()) return nullptr;
  // The name as asked for is tried first, which saves the file search on repeated lookups.
  auto it = cache_.find(file);
  if (it != cache_.end()) return it->second;
  std::string path = Director::instance().files().fullPathForFilename(file);
  if (path.empty()) {
    reportMissing("picture", file);
    return nullptr;
  }
  // A relative name counts as content and goes to loadContentTexture(), an absolute one to
  // loadTexture().
  auto tex = load(path, file[0] != '/');
  // load() has already stored the texture under its full path; this adds the short name, so one
  // texture can have two entries. Failures are not stored, and the next call tries again.
  if (tex) cache_[file] = tex;
  return tex;
}

void TextureCache::prefetch(const std::vector<std::string>& files) {
  Renderer* r = Director::instance().renderer();
  // A renderer that decodes nothing ahead (offscreen) is not even asked.
  if (!r || !r->decodesAhead()) return;
  std::vector<std::string> paths;
  for (const std::string& f : files) {
    // Checked under the short name here and under the full path below, because a picture may have
    // been loaded by either.
    if (f.empty() || cache_.count(f)) continue;
    std::string path = Director::instance().files().fullPathForFilename(f);
    if (!path.empty() && !cache_.count(path)) paths.push_back(path);
  }
  // Two names can lead to the same file. std::unique removes only neighbours, hence the sort.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  if (!paths.empty()) r->prefetch(paths);
}

std::shared_ptr<Texture> TextureCache::getResolved(const std::string& fullPath) {
  // The path must be resolved already: no search is made. A texture that get() loaded from the
  // same path is shared.
  return load(fullPath, false);
}

std::shared_ptr<Texture> TextureCache::load(const std::string& fullPath, bool content) {
  auto it = cache_.find(fullPath);
  if (it != cache_.end()) return it->second;
  Renderer* r = Director::instance().renderer();
  // Without a renderer there is no texture, and nothing is reported as missing.
  if (!r) return nullptr;
  auto info = content ? r->loadContentTexture(fullPath) : r->loadTexture(fullPath);
  if (!info) {
    // The renderer has said why, once; the trace still records each lookup.
    trace("missing", {{"kind", std::string("picture")}, {"name", fullPath}});
    return nullptr;
  }
  auto tex = std::make_shared<Texture>();
  tex->id = info->id;
  tex->width = info->width;
  tex->height = info->height;
  tex->path = fullPath;
  cache_[fullPath] = tex;
  return tex;
}

void TextureCache::removeUnusedTextures() {
  // A texture is in use when something besides the cache holds it (the
  // cache may hold it under two names).
  std::map<Texture*, long> refs;
  // Counted before anything is erased. A texture under two names has a use count of 2 and 2
  // entries, so it goes; with one sprite holding it the count is 3 and it stays. After its first
  // entry is erased the count drops to 1, still within 2, so the second goes too.
  for (auto& [k, t] : cache_) refs[t.get()]++;
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.use_count() <= refs[it->second.get()])
      it = cache_.erase(it);
    else
      ++it;
  }
}

// ---------------------------------------------------------------- settings

bool UserDefault::getBoolForKey(const std::string& key, bool def) {
  // The default covers both an absent key and a value stored under another type, as the store
  // reports both as absent.
  return store_.readBool(key).value_or(def);
}
int UserDefault::getIntegerForKey(const std::string& key, int def) {
  return store_.readInt(key).value_or(def);
}
std::string UserDefault::getStringForKey(const std::string& key, const std::string& def) {
  return store_.readString(key).value_or(def);
}
// The trace says what the game reads from now on: the written value, or, when
// the store could not take it, whatever a read now gives (marked unstored).
void UserDefault::noteMode() {
  // The change to memory is told once per UserDefault. The constructor and each setter ask, so it
  // is noticed at the start or at the write that caused it.
  if (toldMemory_) return;
  std::string why = store_.memoryReason();
  if (why.empty()) return;
  toldMemory_ = true;
  trace("store", {{"mode", std::string("memory")}, {"reason", why}});
}
void UserDefault::setBoolForKey(const std::string& key, bool v) {
  const bool stored = store_.writeBool(key, v);
  // Asked between the write and its trace line, so a "store" line comes before the setting it
  // affects.
  noteMode();
  if (stored) {
    trace("setting", {{"key", key}, {"type", std::string("bool")}, {"value", v}});
    return;
  }
  traceUnstored(key, "bool", store_.readBool(key));
}
void UserDefault::setIntegerForKey(const std::string& key, int v) {
  const bool stored = store_.writeInt(key, v);
  noteMode();
  if (stored) {
    trace("setting", {{"key", key}, {"type", std::string("int")}, {"value", std::int64_t(v)}});
    return;
  }
  auto now = store_.readInt(key);
  // The trace holds whole numbers as std::int64_t, so the int is widened while an absent value
  // stays absent.
  traceUnstored(key, "int", now ? std::optional<std::int64_t>(*now) : std::nullopt);
}
void UserDefault::setStringForKey(const std::string& key, const std::string& v) {
  const bool stored = store_.writeString(key, v);
  noteMode();
  if (stored) {
    trace("setting", {{"key", key}, {"type", std::string("string")}, {"value", v}});
    return;
  }
  traceUnstored(key, "string", store_.readString(key));
}
template <typename T>
void UserDefault::traceUnstored(const std::string& key, const char* type,
                                const std::optional<T>& now) {
  TraceRecord r;
  r.event = "setting";
  r.fields = {{"key", key}, {"type", std::string(type)}, {"stored", false}};
  // With nothing readable the field is left out, so the trace does not show a value the game would
  // not get.
  if (now) r.fields.emplace_back("value", TraceValue(*now));
  Trace::instance().emit(std::move(r));
}

namespace {
// One map entry per key holds the value with its type, so writing another type replaces the old
// value. memoryReason() is not overridden and stays empty, so UserDefault writes no "store" line
// for this class.
class MemoryStore : public SettingsStore {
public:
  using Value = std::variant<bool, int, std::string>;
  std::optional<bool> readBool(const std::string& k) override { return read<bool>(k); }
  std::optional<int> readInt(const std::string& k) override { return read<int>(k); }
  std::optional<std::string> readString(const std::string& k) override {
    return read<std::string>(k);
  }
  // The comma expression stores first and then yields true: a write here reports no failure.
  bool writeBool(const std::string& k, bool v) override { return values_[k] = v, true; }
  bool writeInt(const std::string& k, int v) override { return values_[k] = v, true; }
  bool writeString(const std::string& k, const std::string& v) override {
    return values_[k] = v, true;
  }

private:
  template <class T> std::optional<T> read(const std::string& k) {
    auto it = values_.find(k);
    // The type test comes before std::get, which would throw on a mismatch; int 1 is not readable
    // as bool.
    if (it == values_.end() || !std::holds_alternative<T>(it->second)) return std::nullopt;
    return std::get<T>(it->second);
  }
  std::map<std::string, Value> values_;
};

class Silent : public AudioBackend {
public:
  void playMusic(const std::string&, bool) override {}
  void stopMusic() override {}
  void setMusicVolume(float) override {}
  void playEffect(const std::string&, bool) override {}
  void stopAllEffects() override {}
};

class Seeded : public RandomSource {
public:
  // The generator keeps the seed's low 32 bits, so seeds that differ only above them give the same
  // sequence. Equal seeds repeat the same numbers.
  explicit Seeded(std::uint64_t seed) : gen_(seed) {}
  std::uint32_t next() override { return std::uint32_t(gen_()); }

private:
  std::mt19937 gen_;
};

// Knows a picture's size from its PNG header; draws nothing.
class NullRenderer : public Renderer {
public:
  NullRenderer(int w, int h) : w_(w), h_(h) {}
  std::optional<TextureInfo> loadTexture(const std::string& path) override {
    std::ifstream in(path, std::ios::binary);
    // 24 bytes reach just far enough: 8 of signature, 4 of chunk length, 4 of "IHDR", then width
    // at 16 and height at 20. A shorter file fails the read and is refused.
    unsigned char head[24] = {};
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, sig, 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0) {
      log("picture %s refused: not a PNG file", path.c_str());
      return std::nullopt;
    }
    // PNG numbers have the highest byte first: 00 00 01 00 is 256. The shifts are done unsigned; a
    // value with its top bit set comes out negative and is refused below.
    auto be = [&](int o) {
      return int((unsigned(head[o]) << 24) | (unsigned(head[o + 1]) << 16) |
                 (unsigned(head[o + 2]) << 8) | unsigned(head[o + 3]));
    };
    int w = be(16), h = be(20);
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
      log("picture %s refused: size %d x %d", path.c_str(), w, h);
      return std::nullopt;
    }
    // Ids start at 1 and are not reused, even after releaseTexture().
    return TextureInfo{++next_, w, h};
  }
  void releaseTexture(int) override {}
  void renderFrame(const std::vector<const DrawCommand*>&) override {}
  bool saveLastFrame(const std::string&) override { return false; }
  int pixelWidth() const override { return w_; }
  int pixelHeight() const override { return h_; }
  bool drawsEveryFrame() const override { return false; }

private:
  int w_, h_;
  int next_ = 0;
};
} // namespace

std::unique_ptr<SettingsStore> makeMemorySettingsStore() {
  return std::make_unique<MemoryStore>();
}
std::unique_ptr<AudioBackend> makeSilentAudio() {
  return std::make_unique<Silent>();
}
std::unique_ptr<RandomSource> makeSeededRandom(std::uint64_t seed) {
  return std::make_unique<Seeded>(seed);
}
std::unique_ptr<Renderer> makeNullRenderer(int w, int h) {
  return std::make_unique<NullRenderer>(w, h);
}

// ------------------------------------------------------------------- audio

void AudioPlayer::playBackgroundMusic(const std::string& file, bool loop) {
  std::string path = files_.fullPathForFilename(file);
  trace("music",
        {{"action", std::string("play")}, {"file", file}, {"volume", double(musicVolume_)}});
  // Kept even when the file is missing, so later stop and volume lines name the music the game
  // asked for.
  music_ = file;
  if (path.empty()) {
    reportMissing("sound", file);
    return;
  }
  backend_.playMusic(path, loop);
}

void AudioPlayer::stopBackgroundMusic() {
  // Traced before music_ is cleared, or the line would carry no name.
  trace("music",
        {{"action", std::string("stop")}, {"file", music_}, {"volume", double(musicVolume_)}});
  music_.clear();
  backend_.stopMusic();
}

void AudioPlayer::setBackgroundMusicVolume(float v) {
  // The volume is kept within 0 to 1 before it is traced and handed on: 1.5 becomes 1.
  musicVolume_ = std::clamp(v, 0.0f, 1.0f);
  trace("music",
        {{"action", std::string("volume")}, {"file", music_}, {"volume", double(musicVolume_)}});
  backend_.setMusicVolume(musicVolume_);
}

void AudioPlayer::playEffect(const std::string& file, bool loop) {
  // Traced before the lookup, so the request shows even when the file is missing.
  trace("sound", {{"file", file}, {"loop", loop}});
  std::string path = files_.fullPathForFilename(file);
  if (path.empty()) {
    reportMissing("sound", file);
    return;
  }
  backend_.playEffect(path, loop);
}

// For an effect that is not to be heard: the request is traced, but the file is not looked up and
// the backend not called.
void AudioPlayer::traceMutedEffect(const std::string& file, bool loop) {
  trace("sound", {{"file", file}, {"loop", loop}, {"muted", true}});
}

void AudioPlayer::stopAllEffects() {
  trace("stop-effects");
  backend_.stopAllEffects();
}

// ---------------------------------------------------------------- drawlist

void DrawList::addQuad(int texture, Blend blend, const Vec2 c[4], float u0, float v0, float u1,
                       float v1, Color3 color, double opacity) {
  // Invisible quads are dropped here, so they do not break up a batch either.
  if (opacity <= 0) return;
  // Rounded to the nearest step and clamped before narrowing, as 256 would wrap to 0. An opacity
  // of 0.5 gives 127.5 and so 128.
  auto a = std::uint8_t(std::clamp(std::lround(opacity * 255.0), 0L, 255L));
  auto vert = [&](const Vec2& p, float u, float v) {
    return Vertex{float(p.x), float(p.y), u, v, color.r, color.g, color.b, a};
  };
  // Bottom left, bottom right, top right, top left; v0 is the picture's top.
  Vertex bl = vert(c[0], u0, v1), br = vert(c[1], u1, v1), tr = vert(c[2], u1, v0),
         tl = vert(c[3], u0, v0);
  if (!commands.empty()) {
    // Only the last command is extended; joining an earlier one would draw this quad beneath those
    // added in between. Textures 7, 7, 9 with equal blend and depth give two commands, of 8 and 4
    // vertices.
    auto& last = commands.back();
    if (last.quads && last.texture == texture && last.blend == blend &&
        last.globalZ == currentGlobalZ) {
      last.vertices.insert(last.vertices.end(), {bl, br, tr, tl});
      return;
    }
  }
  DrawCommand cmd;
  cmd.texture = texture;
  cmd.blend = blend;
  cmd.globalZ = currentGlobalZ;
  // The sequence number records the order of adding; a quad merged above shares the number of its
  // command.
  cmd.sequence = nextSequence++;
  cmd.quads = true;
  cmd.vertices = {bl, br, tr, tl};
  commands.push_back(std::move(cmd));
}

} // namespace eng
