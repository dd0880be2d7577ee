// The batch downloader against a real loopback server: whole files arrive
// under their final names, failures leave nothing behind.
#include "platform/net/curl_http.h"

#include "fault_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One record shape for both callbacks, so a single list keeps the order in which successes and
// errors arrived. A success has no status or message to record and stores 0 and an empty text
// there.
struct Event {
  std::string kind; // "file", "batch" or "error"
  std::string url, path, name;
  int status = 0;
  std::string message;
};

// Each test gets a fresh temporary folder with a "data" folder inside it as the download target.
// The extra level matters: a path that climbs out of "data" by one step still lands in dir_, where
// a test can list it.
class CurlDownload : public FaultServerSuite {
protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "downloads-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so dir_ may take the value only after
    // this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    downloads_ = dir_ / "data";
    fs::create_directory(downloads_);
  }
  void TearDown() override {
    // The downloader goes before its folder does, so it is no longer working on files there when
    // they are removed.
    downloader_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string in(const std::string& name) const { return (downloads_ / name).string(); }

  // The callbacks write to events_ through this, so they are valid only as long as the fixture. A
  // batch success comes through the same onSuccess as a file and is told apart by its empty url.
  eng::DownloadCallbacks recorder() {
    eng::DownloadCallbacks callbacks;
    callbacks.onSuccess = [this](const std::string& url, const std::string& path,
                                 const std::string& name) {
      events_.push_back({url.empty() ? "batch" : "file", url, path, name, 0, ""});
    };
    callbacks.onError = [this](const eng::DownloadError& e) {
      events_.push_back({"error", e.sourceUrl, e.storagePath, e.customId, e.httpStatus, e.message});
      // Event has no field for the batch name, so it is checked here, for each error as it
      // arrives.
      EXPECT_FALSE(e.batchName.empty());
    };
    return callbacks;
  }

  bool pollUntilIdle(std::chrono::milliseconds limit) {
    return pollUntil([&] { downloader_->poll(); }, [&] { return downloader_->inFlight() == 0; },
                     limit);
  }

  // A file that cannot be opened reads as an empty string, so a missing file fails a comparison
  // with expected text instead of stopping the test.
  static std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // Looks at one level only and lists subfolders by name too. The set makes the result independent
  // of directory order.
  std::set<std::string> filesIn(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }

  // Members are destroyed in reverse order, so the downloader goes before events_, which its
  // callbacks write to.
  fs::path dir_, downloads_;
  std::vector<Event> events_;
  std::unique_ptr<eng::Downloader> downloader_ = makeCurlDownloader();
};

TEST_F(CurlDownload, ABatchReportsEachFileThenTheBatchOnce) {
  downloader_->startBatch({{server_->url("/png"), in("adImage.png"), "ad"},
                           {server_->url("/redirect-ok"), in("rules.txt"), "rules"}},
                          "promotionLoader", 4, recorder());
  // The count is of files; the batch adds nothing of its own.
  EXPECT_EQ(downloader_->inFlight(), 2u);
  ASSERT_TRUE(pollUntilIdle(5s));
  // A few more frames: nothing else may arrive.
  pollUntil([&] { downloader_->poll(); }, [] { return false; }, 100ms);

  ASSERT_EQ(events_.size(), 3u);
  std::set<std::string> files;
  // The two files may finish in either order, so they are collected in a set. Only the batch event
  // has a fixed place, after both of them.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(events_[i].kind, "file") << events_[i].message;
    files.insert(events_[i].name + " " + events_[i].path);
  }
  EXPECT_EQ(files, (std::set<std::string>{"ad " + in("adImage.png"), "rules " + in("rules.txt")}));
  EXPECT_EQ(events_[2].kind, "batch");
  EXPECT_EQ(events_[2].name, "promotionLoader");
  EXPECT_EQ(events_[2].path, "");

  // The literal holds no zero byte, so all eight bytes of the PNG signature are compared.
  EXPECT_EQ(readFile(in("adImage.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(readFile(in("rules.txt")), "hello from the salon\n");
  // The listing must match exactly, which also rules out a leftover temporary file.
  EXPECT_EQ(filesIn(downloads_), (std::set<std::string>{"adImage.png", "rules.txt"}));
}

TEST_F(CurlDownload, AFailedFileLeavesNothingAndNeverTouchesTheFinalName) {
  struct Case {
    std::string url;
    int status;
    std::string messagePart;
  };
  // An HTTP status that was received is kept in the error even though the file failed, such as 200
  // for a body cut short or 302 for a forbidden redirect. It is 0 when no HTTP answer came at all.
  const std::vector<Case> cases = {
      {server_->url("/truncated"), 200, "closed"}, // cut halfway, below the cap
      {server_->url("/404"), 404, "404"},
      {server_->url("/500"), 500, "500"},
      {server_->url("/huge"), 200, "larger than"},        // no length given
      {server_->url("/huge-length"), 200, "larger than"}, // length declared
      {server_->url("/redirect-file"), 302, "file"},
      {"http://127.0.0.1:" + std::to_string(closedPort()) + "/png", 0, "connect"},
      {"file:///etc/passwd", 0, "refused"},
  };
  // This is 262144 bytes. The two /huge cases must pass it, while /truncated must end below it, so
  // that each fails for its own reason.
  downloader_->maxFileSize = 256 * 1024;
  std::set<std::string> finalNames;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "file" + std::to_string(i) + ".png";
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the batch starts.
    std::ofstream(in(name)) << "the earlier picture";
    finalNames.insert(name);
    downloader_->startBatch({{cases[i].url, in(name), "unit" + std::to_string(i)}},
                            "batch" + std::to_string(i), 2, recorder());
  }
  ASSERT_TRUE(pollUntilIdle(8s));

  ASSERT_EQ(events_.size(), cases.size()) << "one error each, no batch success";
  for (const auto& event : events_) {
    SCOPED_TRACE(event.url);
    EXPECT_EQ(event.kind, "error");
    // Errors may arrive in any order, so the case is found from the unit's id: "unit3" without its
    // first four characters gives 3.
    std::size_t i = std::stoul(event.name.substr(4));
    EXPECT_EQ(event.url, cases[i].url);
    EXPECT_EQ(event.status, cases[i].status) << event.message;
    EXPECT_NE(event.message.find(cases[i].messagePart), std::string::npos) << event.message;
    EXPECT_EQ(readFile(event.path), "the earlier picture");
  }
  // No temporary file stays behind.
  EXPECT_EQ(filesIn(downloads_), finalNames);
}

TEST_F(CurlDownload, OneFailedFileMeansNoBatchSuccess) {
  downloader_->startBatch({{server_->url("/png"), in("newImage.png"), "thumb"},
                           {server_->url("/404"), in("exitImage.png"), "exit"}},
                          "thumbLoader", 4, recorder());
  ASSERT_TRUE(pollUntilIdle(5s));
  // The condition is never true, so this polls for the full 100 ms and gives a wrong batch success
  // time to show up.
  pollUntil([&] { downloader_->poll(); }, [] { return false; }, 100ms);
  ASSERT_EQ(events_.size(), 2u);
  std::multiset<std::string> kinds{events_[0].kind, events_[1].kind};
  EXPECT_EQ(kinds, (std::multiset<std::string>{"file", "error"}));
  EXPECT_EQ(filesIn(downloads_), (std::set<std::string>{"newImage.png"}));
}

TEST_F(CurlDownload, StoragePathsOutsideTheirFolderAreRefused) {
  const std::vector<std::string> paths = {
      in("../escaped.png"),        // climbs out of the folder
      in("sub/../../escaped.png"), // so does this
      "../escaped.png",
      in("sub/"), // names no file
      "",
      in("missing/adImage.png"), // the folder is never created
  };
  std::vector<eng::DownloadUnit> units;
  for (std::size_t i = 0; i < paths.size(); ++i)
    units.push_back({server_->url("/png"), paths[i], "unit" + std::to_string(i)});
  downloader_->startBatch(units, "exitLoader", 4, recorder());
  EXPECT_TRUE(events_.empty()) << "refusals arrive from poll(), not from startBatch()";
  ASSERT_TRUE(pollUntilIdle(5s));

  ASSERT_EQ(events_.size(), paths.size());
  for (const auto& event : events_) EXPECT_EQ(event.kind, "error") << event.path;
  // in("../escaped.png") would resolve to a file beside "data", so "data" must still be the only
  // entry here.
  EXPECT_EQ(filesIn(dir_), (std::set<std::string>{"data"}));
  EXPECT_TRUE(fs::is_empty(downloads_));
}

TEST_F(CurlDownload, CancelAllMidDownloadRunsNoCallbackAndCleansUp) {
  downloader_->startBatch({{server_->url("/hang"), in("exitImage.png"), "exit"},
                           {server_->url("/hang"), in("adImage.png"), "ad"}},
                          "exitLoader", 4, recorder());
  // Wait until the temporary files exist: the transfers are under way.
  ASSERT_TRUE(
      pollUntil([&] { downloader_->poll(); }, [&] { return filesIn(downloads_).size() == 2; }, 5s));
  // This one's failure is queued at once, and must not be delivered either.
  downloader_->startBatch({{"file:///etc/passwd", in("newImage.png"), "refused"}}, "thumbLoader", 4,
                          recorder());
  // Nothing has polled since the refused batch was started, so its error is still waiting when
  // cancelAll() runs.
  ASSERT_TRUE(events_.empty());
  downloader_->cancelAll();
  // The count drops to zero at once, but removing the temporary files may take longer, hence the
  // wait of up to 2 s below.
  EXPECT_EQ(downloader_->inFlight(), 0u);
  EXPECT_TRUE(
      pollUntil([&] { downloader_->poll(); }, [&] { return fs::is_empty(downloads_); }, 2s));
  pollUntil([&] { downloader_->poll(); }, [] { return false; }, 200ms);
  EXPECT_TRUE(events_.empty());

  // Still usable afterwards.
  downloader_->startBatch({{server_->url("/png"), in("adImage.png"), "ad"}}, "promotionLoader", 4,
                          recorder());
  ASSERT_TRUE(pollUntilIdle(5s));
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].kind, "batch");
}

TEST_F(CurlDownload, DestroyingTheDownloaderRunsNoCallbackAndCleansUp) {
  downloader_->startBatch({{server_->url("/hang"), in("exitImage.png"), "exit"}}, "exitLoader", 4,
                          recorder());
  ASSERT_TRUE(
      pollUntil([&] { downloader_->poll(); }, [&] { return !fs::is_empty(downloads_); }, 5s));
  downloader_.reset();
  EXPECT_TRUE(events_.empty());
  // There is no polling after the reset, so the temporary file must be gone by the time the
  // destructor returns.
  EXPECT_TRUE(fs::is_empty(downloads_));
}

} // namespace
