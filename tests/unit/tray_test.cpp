/*
 * Checks the tray's texts, presence rules, pictures, menu ids and click handling, then the PNG
 * codec, the loader of the indicator library and the private icon directory. Most tests walk a
 * table of inputs and expected results, with a message that tells which row failed. The picture
 * tests compare images by size and content, and look_at turns pixels into shares and heights that
 * can be checked against limits. The IconDir tests change the process environment and work in a
 * scratch directory, so they must not run beside other threads that read XDG_RUNTIME_DIR.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "platform/desktop/app_indicator.h"
#include "platform/desktop/image.h"
#include "platform/desktop/tray.h"
#include "src/payload.h"
#include "src/tray.h"

// Must agree with the definition: in the usual Linux C++ ABI the symbol name leaves out the return
// type, so a mismatch there would still link.
std::span<const std::span<const uint8_t>> tray_badge_pngs();

namespace ovrix {
namespace {

// The texts are positional: open, online, busy, offline, quit, connecting. Swapping two of them
// still compiles, as they are all strings.
const TrayLabels kZhCn{"显示主窗口", "在线", "忙碌", "离线", "退出", "连接中…"};
const TrayLabels kZhTw{"顯示主視窗", "線上", "忙碌", "離線", "結束", "連線中…"};
const TrayLabels kEn{"Show window", "Online", "Busy", "Offline", "Quit", "Connecting…"};
const TrayLabels kJa{"ウィンドウを表示", "オンライン", "取り込み中", "オフライン", "終了", "接続中…"};

// Codes match exactly, case and spaces included. What matches no row gets the zh-CN texts, so "EN"
// and " ja " both end there.
TEST(TrayLabels, RowByCode) {
  struct Case {
    const char* code;
    const TrayLabels& row;
  } cases[] = {
      {"zh-TW", kZhTw}, {"en", kEn},      {"ja", kJa},     {"zh-CN", kZhCn}, {"EN", kZhCn},
      {"pt", kZhCn},    {"zh-tw", kZhCn}, {" ja ", kZhCn}, {"", kZhCn},
  };
  for (const auto& c : cases) EXPECT_EQ(tray_labels(c.code), c.row) << '[' << c.code << ']';
}

TEST(TrayLabels, EveryLanguageHasItsOwnRow) {
  const char* codes[] = {"zh-TW", "en", "ar", "es", "ja", "ko", "ru", "fr", "de"};
  // An unknown code falls back to the zh-CN row, so a language dropped from the table would show
  // up here as an equal text.
  for (const char* code : codes) EXPECT_NE(tray_labels(code).open, kZhCn.open) << code;
  EXPECT_EQ(tray_labels("ko").busy, "다른 용무 중");
  // The German word is the same as the English one, so it is pinned by value.
  EXPECT_EQ(tray_labels("de").offline, "Offline");
}

TEST(TrayLabels, EveryLanguageSaysConnectingInItsOwnWords) {
  const char* codes[] = {"zh-TW", "en", "ar", "es", "ja", "ko", "ru", "fr", "de"};
  for (const char* code : codes) {
    EXPECT_NE(tray_labels(code).connecting, kZhCn.connecting) << code;
    // A row that leaves out its last text would pass the comparison above, because an empty string
    // also differs from the zh-CN one.
    EXPECT_FALSE(tray_labels(code).connecting.empty()) << code;
  }
}

// Availability 0, 1 and 2 give a mark and a state in the tooltip; other values leave just the
// name. Connecting overrides a known availability: {1, true} has no mark and reads "Connecting…",
// not "Busy".
TEST(TrayPresence, TooltipNeverClaimsAStateWhileConnecting) {
  struct Case {
    std::optional<int32_t> availability;
    bool connecting;
    std::optional<int32_t> mark;
    const char* tooltip;
  } cases[] = {
      {std::nullopt, false, std::nullopt, "ov-rix"},
      {0, false, 0, "ov-rix · Online"},
      {1, false, 1, "ov-rix · Busy"},
      {2, false, 2, "ov-rix · Offline"},
      {-1, false, std::nullopt, "ov-rix"},  // signed out: nothing claimed
      {3, false, std::nullopt, "ov-rix"},
      {0, true, std::nullopt, "ov-rix · Connecting…"},
      {1, true, std::nullopt, "ov-rix · Connecting…"},
      {std::nullopt, true, std::nullopt, "ov-rix · Connecting…"},
  };
  for (const auto& c : cases) {
    TrayPresence p{c.availability, c.connecting};
    EXPECT_EQ(p.mark(), c.mark) << c.tooltip;
    EXPECT_EQ(tray_tooltip("ov-rix", kEn, p), c.tooltip);
  }
  EXPECT_EQ(tray_tooltip("ov-rix", tray_labels("ja"), TrayPresence{1, false}), "ov-rix · 取り込み中");
}

TEST(TrayLabels, FromLangPayload) {
  // "app:lang" strips white space, then quotes; the code then compares exactly.
  EXPECT_EQ(tray_labels(read_text_payload(" \"ja\" ")), kJa);
  // Quotes are stripped repeatedly, not as one pair: ""en"" becomes en.
  EXPECT_EQ(tray_labels(read_text_payload("\"\"en\"\"")), kEn);
  // White space goes before the quotes, so the spaces inside them survive and " ja " matches no
  // code.
  EXPECT_EQ(tray_labels(read_text_payload("\" ja \"")), kZhCn);
  EXPECT_EQ(tray_labels(read_text_payload("\"zh-tw\"")), kZhCn);
}

// Counts from 10 up share the last picture. The largest uint64_t guards the clamp: converted to a
// signed type first, it would become -1.
TEST(TrayImage, IndexByCount) {
  struct Case {
    uint64_t count;
    size_t index;
  } cases[] = {{0, 0}, {1, 1}, {9, 9}, {10, 10}, {250, 10}, {std::numeric_limits<uint64_t>::max(), 10}};
  for (const auto& c : cases) EXPECT_EQ(tray_image_index(c.count), c.index) << c.count;
}

TEST(TrayImage, EveryBadgeDecodesAtEverySizeAndIsDistinct) {
  // One PNG for each index that tray_image_index can return, 0 to 10.
  ASSERT_EQ(tray_badge_pngs().size(), 11u);
  // The order matters: pictures are compared with this list by position, and the first entry must
  // be the one tray_icon_image returns.
  const int sizes[] = {128, 22, 24, 32};
  std::vector<TrayPicture> pictures;
  for (uint64_t count = 0; count <= 10; ++count) {
    TrayPicture picture = tray_icon_picture(count);
    // Must stop the test on failure, since the loop below uses the picture's positions to index
    // sizes.
    ASSERT_EQ(picture.size(), std::size(sizes)) << "count " << count;
    for (size_t i = 0; i < picture.size(); ++i) {
      EXPECT_EQ(picture[i].width, sizes[i]);
      EXPECT_EQ(picture[i].height, sizes[i]);
      // Four bytes per pixel: 22 by 22 needs 1936.
      ASSERT_EQ(picture[i].rgba.size(), static_cast<size_t>(sizes[i] * sizes[i] * 4));
    }
    EXPECT_EQ(picture.front(), tray_icon_image(count));
    // Compares like with like, the same size of two counts; pictures of different sizes would
    // differ anyway and prove nothing.
    for (const auto& earlier : pictures)
      for (size_t i = 0; i < picture.size(); ++i) EXPECT_NE(picture[i], earlier[i]) << "count " << count;
    pictures.push_back(std::move(picture));
  }
  EXPECT_EQ(tray_icon_picture(250), pictures[10]);
}

// What a person sees of a tray picture: the share of its pixels in the logo's
// blue tile, in the badge's red and in white (the mark, the digits), how high
// the white strokes inside the badge stand, and the top-left corner's opacity.
struct Look {
  double tile = 0, red = 0, white = 0;
  int digit_height = 0;
  int corner_alpha = 0;
};

// Works in two passes. The first counts the colours and finds the box around the red pixels; the
// second looks for white rows inside that box, so the mark outside it does not add to the digits'
// height.
Look look_at(const Image& im) {
  // Rows follow one another without padding: in a 22 px wide image, x 3 and y 2 lie at byte (2 *
  // 22 + 3) * 4 = 188.
  auto px = [&](int x, int y) { return &im.rgba[(static_cast<size_t>(y) * im.width + x) * 4]; };
  auto is_white = [](const uint8_t* p) { return p[3] > 200 && p[0] > 215 && p[1] > 215 && p[2] > 215; };
  Look look;
  // The box starts inside out. Without a red pixel y1 stays -1, the second pass does not run and
  // the digit height stays 0.
  int blue = 0, red = 0, white = 0, x0 = im.width, y0 = im.height, x1 = -1, y1 = -1;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const uint8_t* p = px(x, y);
      // The three colour tests exclude one another, so a pixel counts once at most. The alpha
      // limit leaves out the faint pixels of smoothed edges.
      if (p[3] > 200 && p[2] > 180 && p[0] < 90 && p[1] < 140) ++blue;
      if (p[3] > 200 && p[0] > 200 && p[1] < 110 && p[2] < 110) {
        ++red;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
      if (is_white(p)) ++white;
    }
  int top = -1, bottom = -1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (is_white(px(x, y))) {
        if (top < 0) top = y;
        bottom = y;
      }
  const double all = static_cast<double>(im.width) * im.height;
  look.tile = blue / all, look.red = red / all, look.white = white / all;
  // Both ends are included: white from row 5 to row 12 is 8 rows high.
  look.digit_height = top < 0 ? 0 : bottom - top + 1;
  look.corner_alpha = px(0, 0)[3];
  return look;
}

// A status area shows the icon 22 to 24 px high: at every size, the logo fills
// the square (not a white square with a small logo in a corner), and the
// count's digits stand at least a third of the icon high in white on red.
TEST(TrayImage, LogoFillsTheSquareAndTheCountReadsAtStatusAreaSizes) {
  for (uint64_t count = 0; count <= 10; ++count)
    for (const Image& im : tray_icon_picture(count)) {
      const Look look = look_at(im);
      SCOPED_TRACE("count " + std::to_string(count) + " at " + std::to_string(im.width) + " px");
      EXPECT_LT(look.corner_alpha, 128) << "rounded corners, no square background";
      if (count == 0) {
        EXPECT_GE(look.tile, 0.7);
        EXPECT_GE(look.white, 0.04) << "the mark";
        // Exact comparison works here, because zero red pixels divided by the total is exactly 0.
        EXPECT_EQ(look.red, 0);
      } else {
        EXPECT_GE(look.tile, 0.25) << "the logo still shows beside the badge";
        EXPECT_GE(look.red, 0.2);
        EXPECT_GE(look.white, 0.03) << "the digits";
        // At 22 px the limit is 7.7, so 8 rows are needed; at 24 px it is 8.4, so 9.
        EXPECT_GE(look.digit_height, 0.35 * im.height);
      }
    }
}

// The id must start with "avail-" in this case, and repeats of that prefix are dropped:
// "avail-avail-2" leaves "2". The rest must be one whole int32_t with at most one sign; "1x",
// "+-1" and 2147483648 do not qualify and give 0.
TEST(TrayMenuIds, AvailabilityChoice) {
  struct Case {
    const char* id;
    // nullopt means the id is no availability item at all, which differs from an item whose number
    // cannot be read.
    std::optional<int32_t> n;
  } cases[] = {
      {"avail-0", 0},
      {"avail-1", 1},
      {"avail-2", 2},
      {"avail-avail-2", 2},
      {"avail-avail-avail-7", 7},
      {"avail-", 0},
      {"avail-avail-", 0},
      {"avail-+1", 1},
      {"avail--1", -1},
      {"avail-x", 0},
      {"avail-1x", 0},
      {"avail- 1", 0},
      {"avail-+-1", 0},
      {"avail-2147483647", 2147483647},
      {"avail--2147483648", std::numeric_limits<int32_t>::min()},
      {"avail-2147483648", 0},  // overflow
      {"avail-99999999999999999999", 0},
      {"avail", std::nullopt},
      {"Avail-1", std::nullopt},
      {"open", std::nullopt},
      {"quit", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(availability_choice(c.id), c.n) << '[' << c.id << ']';
}

// Kind, button and state must all fit. Each refused row changes just one of the three, so a
// dropped condition makes at least one row fail.
TEST(TrayClick, OnlyLeftReleaseRaisesWindow) {
  using K = TrayEvent::Kind;
  using B = TrayEvent::Button;
  using S = TrayEvent::ButtonState;
  struct Case {
    TrayEvent event;
    bool raises;
  } cases[] = {
      {{K::Click, B::Left, S::Up}, true},        {{K::Click, B::Left, S::Down}, false},
      {{K::Click, B::Right, S::Up}, false},      {{K::Click, B::Middle, S::Up}, false},
      {{K::DoubleClick, B::Left, S::Up}, false}, {{K::Enter, B::Left, S::Up}, false},
      {{K::Move, B::Left, S::Up}, false},        {{K::Leave, B::Left, S::Up}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(raises_window(c.event), c.raises);
}

TEST(TrayQuit, LogoutScriptRemovesTheSixLoginKeys) {
  EXPECT_EQ(
      kLogoutScript,
      "try{['token','role','user_name','user_id','tenant_name','work_lang'].forEach(k=>localStorage.removeItem(k))"
      "}catch(e){}");
  // Compares ticks in the constant's own unit, so changing the unit fails here even if the
  // duration stays equal.
  EXPECT_EQ(kQuitDelay.count(), 200);
}

TEST(ImageDecoder, RejectsWhatIsNotAPng) {
  auto png = tray_badge_pngs()[1];
  std::vector<uint8_t> corrupt(png.begin(), png.end());
  corrupt[corrupt.size() / 2] ^= 0xff;  // breaks a chunk's checksum
  const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  EXPECT_FALSE(decode_png({}).ok());
  EXPECT_FALSE(decode_png(text).ok());
  // The cuts fall after the 8-byte PNG signature, just behind the header chunk, halfway, one byte
  // before the 12-byte end chunk, and inside the final checksum.
  for (size_t cut : {size_t{8}, size_t{40}, png.size() / 2, png.size() - 13, png.size() - 1})
    EXPECT_FALSE(decode_png(png.first(cut)).ok()) << "cut at " << cut;
  EXPECT_FALSE(decode_png(corrupt).ok());
}

TEST(ImageDecoder, EncodeRoundTrip) {
  Image image = tray_icon_image(10);
  auto png = encode_png(image);
  ASSERT_TRUE(png.ok()) << png.error().message;
  auto back = decode_png(*png);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, image);
  // A 2 by 2 image needs 16 bytes; 15 is one short and must be refused, not read past its end.
  EXPECT_FALSE(encode_png(Image{2, 2, std::vector<uint8_t>(15)}).ok());
  EXPECT_FALSE(encode_png(Image{}).ok());
}

TEST(AppIndicatorLoader, TriesTheNamesInOrder) {
  const char* missing[] = {"libovrix-none-1.so.1", "libovrix-none-2.so"};
  auto none = load_app_indicator(missing);
  ASSERT_FALSE(none.ok());
  // The error has to name the libraries tried, not just the last one.
  EXPECT_NE(none.error().message.find("libovrix-none-1.so.1"), std::string::npos);
  EXPECT_NE(none.error().message.find("libovrix-none-2.so"), std::string::npos);

  // A library without the indicator's functions is passed over as well.
  const char* names[] = {"libovrix-none-1.so.1", "libgdk_pixbuf-2.0.so.0", kAppIndicatorLibraries[0]};
  // Needs the first of kAppIndicatorLibraries on the machine that runs the tests; without it the
  // test fails and is not skipped.
  auto loaded = load_app_indicator(names);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(loaded->library, kAppIndicatorLibraries[0]);
  EXPECT_NE(loaded->new_with_path, nullptr);
  EXPECT_NE(loaded->set_icon_full, nullptr);
}

class IconDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because a later setenv may invalidate the pointer from getenv.
    if (old) saved_ = old;
    had_ = old != nullptr;
    // The process id keeps test programs running at the same time out of each other's directories.
    root_ = std::filesystem::temp_directory_path() / ("ovrix-icondir-" + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    runtime_ = root_ / "run";
    std::filesystem::create_directory(runtime_);
    // create_directory is subject to the umask, which commonly leaves 0755, so the private mode is
    // set explicitly.
    chmod(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    if (had_)
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(root_);
    // These directories lie outside root_, so removing root_ does not reach them. One that is
    // already gone is no error for remove_all.
    for (auto& made : made_) std::filesystem::remove_all(made);
  }
  static mode_t mode_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    // Drops the file type and keeps the permission bits: 040700 becomes 0700. If stat fails, the
    // zeroed struct gives 0, which matches no expected mode.
    return st.st_mode & 07777;
  }
  std::string take(Result<PrivateIconDir> dir) {
    EXPECT_TRUE(dir.ok());
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so the failed result is kept from being dereferenced here.
    if (!dir.ok()) return {};
    // Made for the run exactly when it is not the runtime directory's.
    EXPECT_EQ(dir->made_for_run, std::filesystem::path(dir->path).parent_path() != runtime_) << dir->path;
    if (dir->made_for_run) made_.push_back(dir->path);
    return dir->path;
  }

  std::filesystem::path root_, runtime_;
  std::vector<std::string> made_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(IconDir, UnderAPrivateRuntimeDirectory) {
  std::string dir = take(private_icon_dir("app-tray"));
  EXPECT_EQ(dir, (runtime_ / "app-tray").string());
  EXPECT_EQ(mode_of(dir), 0700u);
  // Found again on the next start; a looser mode is closed again.
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(take(private_icon_dir("app-tray")), dir);
  EXPECT_EQ(mode_of(dir), 0700u);
}

TEST_F(IconDir, ElsewhereWhenTheRuntimeDirectoryIsNotPrivate) {
  struct Case {
    const char* what;
    // Held as a function so that the change happens after SetUp, which would otherwise wipe it.
    std::function<void()> arrange;
  } cases[] = {
      {"open to others", [&] { chmod(runtime_.c_str(), 0755); }},
      {"relative", [&] { setenv("XDG_RUNTIME_DIR", "run", 1); }},
      {"unset", [&] { unsetenv("XDG_RUNTIME_DIR"); }},
      {"missing", [&] { setenv("XDG_RUNTIME_DIR", (root_ / "gone").c_str(), 1); }},
      {"a link in place of the directory",
       [&] { std::filesystem::create_directory_symlink(root_, runtime_ / "app-tray"); }},
  };
  for (const auto& c : cases) {
    // Builds root_ and runtime_ anew and sets the variable again, so a mode, link or setting from
    // the previous row does not carry over.
    SetUp();
    c.arrange();
    std::string dir = take(private_icon_dir("app-tray"));
    EXPECT_NE(std::filesystem::path(dir).parent_path(), runtime_) << c.what;
    EXPECT_NE(dir.find("app-tray-"), std::string::npos) << c.what;
    EXPECT_EQ(mode_of(dir), 0700u) << c.what;
    // What the tray wrote there goes with it at the end of the run.
    std::filesystem::create_directories(dir + "/hicolor/22x22/apps");
    // A file several levels down shows that the removal is recursive.
    std::ofstream(dir + "/hicolor/22x22/apps/main-tray-0.png") << "png";
    remove_icon_dir(dir);
    EXPECT_FALSE(std::filesystem::exists(dir)) << c.what;
  }
}

}  // namespace
}  // namespace ovrix
