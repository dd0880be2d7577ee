// The batch downloader: each unit goes to a temporary file beside its storage
// path and is renamed into place only when it arrived whole with status 200.
#include "platform/net/curl_http.h"

#include "engine/log.h"
#include "engine/temp_names.h"
#include "platform/net/curl_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Fetches batches of files on a worker thread and reports them from poll() on the main thread.
// startBatch() records the batch and hands one transfer per acceptable unit to the runner; the
// transfer writes the body to its temporary file, and finish() moves that file into place or
// removes it. Results cross threads through the mailbox: events carry a batch id and a unit index,
// which poll() looks up in a batch table that only the main thread touches. cancelAll() empties
// that table, so an event that arrives late finds no batch and is ignored.
constexpr double kDownloadTotalTimeout = 600; // seconds
constexpr long kLowSpeedBytes = 1;            // per second, for...
constexpr long kLowSpeedSeconds = 30;         // ...this long, ends a stalled download
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
struct DownloadEvent {
  enum class Kind { Progress, Done, EmptyBatch } kind = Kind::Done;
  std::uint64_t batch = 0;
  std::size_t unit = 0;
  bool ok = false;
  int status = 0;
  std::string message;
  double received = 0;
  double total = 0;
};

using DownloadMailbox = curlnet::Mailbox<DownloadEvent>;

// Why a storage path is refused, or empty when it is fine: it must name a
// file, and no component may climb out of its folder.
std::string storagePathProblem(const std::string& path) {
  if (path.empty()) return "empty storage path";
  // The system calls take the path as a C string and would stop at the NUL, so the name opened
  // would differ from the one checked here.
  if (path.find('\0') != std::string::npos) return "storage path with a NUL byte";
  if (path.back() == '/') return "storage path names no file";
  std::size_t start = 0;
  // Compares whole components: "a/../b" is cut at 0, 2 and 5 and its second piece is refused,
  // while "a..b" is a single piece and passes.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return "storage path with a \"..\" component";
    start = end + 1;
  }
  std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == ".") return "storage path names no file";
  return {};
}

// Gives the folder that commit() syncs: "maps/a.bin" gives "maps", "/a.bin" gives "/" and "a.bin"
// gives ".".
std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class FileTransfer final : public curlnet::Transfer {
public:
  FileTransfer(std::uint64_t batch, std::size_t unit, const eng::DownloadUnit& what,
               double connectTimeout, std::size_t maxFileSize,
               std::shared_ptr<DownloadMailbox> mailbox)
      : batch_(batch), unit_(unit), url_(what.sourceUrl), storagePath_(what.storagePath),
        connectTimeout_(connectTimeout), maxFileSize_(maxFileSize), mailbox_(std::move(mailbox)) {}

  ~FileTransfer() override { discardTemp(); }

  CURLcode begin() override {
    // A fresh name made with O_EXCL: nothing already there (a link planted
    // under a guessable name, say) is ever written through. mkostemp's six
    // letters make the shared temporary name (engine/temp_names.h).
    tempPath_ = storagePath_ + std::string(eng::kTemporaryMark) + "XXXXXX";
    // mkostemp writes the chosen letters into tempPath_ itself, so the string afterwards holds the
    // real name for the rename or the unlink.
    fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      problem_ =
          "cannot create a temporary file beside " + storagePath_ + ": " + std::strerror(errno);
      // No file was made, so discardTemp() must find no name to unlink.
      tempPath_.clear();
      return CURLE_WRITE_ERROR;
    }
    CURLcode rc = applyCommonOptions(url_, connectTimeout_, kDownloadTotalTimeout);
    auto set = [&](CURLoption option, auto value) {
      if (rc == CURLE_OK) rc = setOption(option, value);
    };
    // libcurl reads 0 as no limit, so a cap of 0 is left to onBody(), which then refuses any
    // non-empty body.
    if (maxFileSize_ > 0) set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxFileSize_));
    set(CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    set(CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    set(CURLOPT_WRITEFUNCTION, &FileTransfer::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_XFERINFOFUNCTION, &FileTransfer::onProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    return rc;
  }

  void finish(CURLcode code) override {
    DownloadEvent event;
    event.kind = DownloadEvent::Kind::Done;
    event.batch = batch_;
    event.unit = unit_;
    const long status = responseCode();
    event.status = static_cast<int>(status);

    // problem_ goes first: when onBody() stops a transfer, curl reports only a write error, and
    // the real cause is kept here.
    if (!problem_.empty()) {
      event.message = problem_;
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
      event.message = "the file is larger than " + std::to_string(maxFileSize_) + " bytes";
    } else if (code != CURLE_OK) {
      event.message = describe(code);
    } else if (status != 200) {
      event.message = "status " + std::to_string(status);
    } else {
      event.ok = commit(event.message);
    }
    if (!event.ok) discardTemp();
    mailbox_->push(std::move(event));
  }

  void drop() override { discardTemp(); }

private:
  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<FileTransfer*>(self);
    std::size_t n = size * count;
    if (t->received_ == 0) {
      // Only a 200 is worth writing down; anything else ends here.
      const long status = t->responseCode();
      if (status != 200) {
        t->problem_ = "status " + std::to_string(status);
        return 0;
      }
    }
    // received_ never passes the cap, so the subtraction cannot wrap. With a cap of 100 and 90
    // received, 10 more bytes pass and 11 are refused.
    if (t->maxFileSize_ > 0 ? n > t->maxFileSize_ - t->received_ : n > 0) {
      t->problem_ = "the file is larger than " + std::to_string(t->maxFileSize_) + " bytes";
      return 0;
    }
    std::size_t done = 0;
    // write() may take only part of the data, so the rest is offered again; a result of 0 counts
    // as a failure, or the loop could spin for ever.
    while (done < n) {
      ssize_t w = ::write(t->fd_, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        t->problem_ = "cannot write " + t->tempPath_ + ": " + std::strerror(errno);
        return 0;
      }
      done += static_cast<std::size_t>(w);
    }
    t->received_ += n;
    return n;
  }

  // Throttled, since curl calls this far more often than a display needs: after a report at 0 ms,
  // a call at 60 ms is skipped and one at 120 ms goes through. total is 0 while curl does not know
  // the size. Returning 0 lets the transfer go on.
  static int onProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<FileTransfer*>(self);
    auto clock = std::chrono::steady_clock::now();
    if (now <= 0 || clock - t->lastProgress_ < kProgressInterval) return 0;
    t->lastProgress_ = clock;
    DownloadEvent event;
    event.kind = DownloadEvent::Kind::Progress;
    event.batch = t->batch_;
    event.unit = t->unit_;
    event.received = static_cast<double>(now);
    event.total = static_cast<double>(total);
    t->mailbox_->push(std::move(event));
    return 0;
  }

  // Sync the data, rename it into place and sync the folder, so the final
  // name only ever shows a whole file.
  bool commit(std::string& message) {
    // Comes before the rename: otherwise a crash could leave the final name on a file whose data
    // never reached the disk.
    if (::fsync(fd_) != 0) {
      message = "cannot sync " + tempPath_ + ": " + std::strerror(errno);
      return false;
    }
    int fd = fd_;
    // Given up before close(), because Linux frees the descriptor even when close() reports an
    // error; a second close from discardTemp() could hit a number another thread has since been
    // given.
    fd_ = -1;
    if (::close(fd) != 0) {
      message = "cannot close " + tempPath_ + ": " + std::strerror(errno);
      return false;
    }
    if (std::rename(tempPath_.c_str(), storagePath_.c_str()) != 0) {
      message = "cannot rename into " + storagePath_ + ": " + std::strerror(errno);
      return false;
    }
    tempPath_.clear();
    // Makes the rename itself last through a crash. A failure here does not fail the unit, as the
    // whole file is already in place.
    int folder = ::open(folderOf(storagePath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
    return true;
  }

  // Can run more than once: each part resets its own mark, so finish() or drop() followed by the
  // destructor closes and unlinks at most once.
  void discardTemp() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (!tempPath_.empty()) {
      ::unlink(tempPath_.c_str());
      tempPath_.clear();
    }
  }

  std::uint64_t batch_;
  std::size_t unit_;
  std::string url_;
  std::string storagePath_;
  double connectTimeout_;
  std::size_t maxFileSize_;
  std::shared_ptr<DownloadMailbox> mailbox_;
  std::string tempPath_;
  int fd_ = -1;
  std::size_t received_ = 0;
  std::string problem_;
  std::chrono::steady_clock::time_point lastProgress_{};
};

class CurlDownloader final : public eng::Downloader {
public:
  void startBatch(const std::vector<eng::DownloadUnit>& units, const std::string& batchName,
                  double connectTimeout, eng::DownloadCallbacks callbacks) override {
    std::uint64_t id = nextBatch_++;
    Batch& batch = batches_[id];
    batch.name = batchName;
    batch.callbacks = std::move(callbacks);
    batch.units = units;
    batch.remaining = units.size();
    pendingUnits_ += units.size();

    // With no units, no final event would ever bring remaining to 0, so the batch needs an event
    // of its own.
    if (units.empty()) {
      DownloadEvent event;
      event.kind = DownloadEvent::Kind::EmptyBatch;
      event.batch = id;
      mailbox_->push(std::move(event));
      return;
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
      std::string problem;
      if (!curlnet::isFetchableUrl(units[i].sourceUrl))
        problem = "refused: only http:// and https:// addresses are fetched";
      else
        problem = storagePathProblem(units[i].storagePath);
      if (!problem.empty()) {
        // Reported like any failure, on the next poll().
        DownloadEvent event;
        event.batch = id;
        event.unit = i;
        event.message = problem;
        mailbox_->push(std::move(event));
        continue;
      }
      runner_.submit(
          std::make_unique<FileTransfer>(id, i, units[i], connectTimeout, maxFileSize, mailbox_));
    }
  }

  void poll() override {
    // take() empties the mailbox first, so events pushed from a callback, such as a refused unit
    // of a new batch, wait for the next poll().
    for (auto& event : mailbox_->take()) {
      // Gone after cancelAll(), possibly from an earlier callback in this loop.
      auto it = batches_.find(event.batch);
      if (it == batches_.end()) continue;
      Batch& batch = it->second;

      if (event.kind == DownloadEvent::Kind::Progress) {
        if (!batch.callbacks.onProgress) continue;
        // Copies, because the callback may call cancelAll(), which destroys the batch these live
        // in.
        auto onProgress = batch.callbacks.onProgress;
        const eng::DownloadUnit unit = batch.units[event.unit];
        onProgress(event.received, event.total, unit.sourceUrl, unit.customId);
        continue;
      }

      // Noted before the callbacks run: by then a finished batch is out of batches_, so only a
      // changed generation_ shows that cancelAll() ran.
      const std::uint64_t generation = generation_;
      const eng::DownloadCallbacks callbacks = batch.callbacks;
      const std::string batchName = batch.name;
      bool batchSucceeded = false;
      if (event.kind == DownloadEvent::Kind::EmptyBatch) {
        batchSucceeded = true;
        batches_.erase(it);
      } else {
        const eng::DownloadUnit unit = batch.units[event.unit];
        --batch.remaining;
        --pendingUnits_;
        if (!event.ok) batch.failed = true;
        // The last unit settles the batch. Of three units with one failed, remaining goes 3, 2, 1,
        // 0 and failed stays set, so no batch success follows.
        if (batch.remaining == 0) {
          batchSucceeded = !batch.failed;
          batches_.erase(it);
        }
        if (event.ok) {
          if (callbacks.onSuccess)
            callbacks.onSuccess(unit.sourceUrl, unit.storagePath, unit.customId);
        } else {
          eng::log("download: %s -> %s failed: %s", unit.sourceUrl.c_str(),
                   unit.storagePath.c_str(), event.message.c_str());
          eng::DownloadError error;
          error.sourceUrl = unit.sourceUrl;
          error.storagePath = unit.storagePath;
          error.customId = unit.customId;
          error.batchName = batchName;
          error.httpStatus = event.status;
          error.message = event.message;
          if (callbacks.onError) callbacks.onError(error);
        }
      }
      // A cancelAll() from the file's own callback also cancels the batch's.
      if (batchSucceeded && generation == generation_ && callbacks.onSuccess)
        callbacks.onSuccess("", "", batchName);
    }
  }

  // A transfer may still push an event after the mailbox is cleared and before the worker drops
  // it. poll() ignores it, since batch ids are not reused.
  void cancelAll() override {
    ++generation_;
    batches_.clear();
    pendingUnits_ = 0;
    mailbox_->clear();
    runner_.dropAll();
  }

  std::size_t inFlight() const override { return pendingUnits_; }

private:
  struct Batch {
    std::string name;
    eng::DownloadCallbacks callbacks;
    std::vector<eng::DownloadUnit> units;
    std::size_t remaining = 0;
    bool failed = false;
  };

  std::uint64_t nextBatch_ = 1;
  std::uint64_t generation_ = 0;
  // The sum of remaining over the batches in the table.
  std::size_t pendingUnits_ = 0;
  std::map<std::uint64_t, Batch> batches_;
  std::shared_ptr<DownloadMailbox> mailbox_ = std::make_shared<DownloadMailbox>();
  curlnet::Runner runner_; // last: stopped first, before the callbacks go
};

} // namespace

std::unique_ptr<eng::Downloader> makeCurlDownloader() {
  return std::make_unique<CurlDownloader>();
}
