// window-settle-watch QUIET_MS TIMEOUT_MS SHOT [--not X,Y,RRGGBB] PROGRAM...: starts PROGRAM and
// watches the whole screen until it has settled: unchanged for QUIET_MS, and showing a drawn page
// (at least three colours: not the bare screen and an empty window), and, with --not, without the
// colour RRGGBB at the point X,Y (a screen that must not count as settled, such as a boot splash
// that stops moving while its page is busy). Prints "change_ms N" for every change as it comes,
// then "first_change_ms N" and "settled_ms N" (the first change, and the last one before the
// settled screen, both from the start of PROGRAM) and "pid P", writes the settled screen to SHOT
// (a PPM file) and waits for the program to end. Prints "timeout" instead when the screen has not
// settled after TIMEOUT_MS. With WATCH_FRAMES=DIR every changed screen is written there too, named
// by its time.
//
// The X server reports every drawing (XDamage); the screen is read back only after one, at most
// every 25 ms. A change counts when at least 1000 pixels differ from the screen of the last change:
// a repaint that changes nothing does not count, nor do the web view's overlay scroll indicators,
// which show and fade on their own for seconds after a scrollable list appears.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kReadEvery = std::chrono::milliseconds(25);
constexpr long kChangedPixels = 1000;

long long ms_since(Clock::time_point start, Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at - start).count();
}

// The screen as the server holds it (ZPixmap, 24 bits in 32).
class ScreenImage {
 public:
  ScreenImage(Display* display, Window root, int width, int height)
      : image_(XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap)) {}
  ScreenImage(ScreenImage&& other) noexcept : image_(std::exchange(other.image_, nullptr)) {}
  ScreenImage& operator=(ScreenImage&& other) noexcept {
    std::swap(image_, other.image_);
    return *this;
  }
  ~ScreenImage() {
    if (image_ != nullptr) XDestroyImage(image_);
  }

  long pixels_differing_from(const ScreenImage& other) const {
    if (image_ == nullptr || other.image_ == nullptr) return 0;
    long differing = 0;
    for (int y = 0; y < image_->height; ++y) {
      const char* row = image_->data + static_cast<size_t>(y) * image_->bytes_per_line;
      const char* other_row = other.image_->data + static_cast<size_t>(y) * other.image_->bytes_per_line;
      if (std::memcmp(row, other_row, image_->bytes_per_line) == 0) continue;
      for (int x = 0; x < image_->width; ++x) differing += pixel(x, y) != other.pixel(x, y);
    }
    return differing;
  }

  bool has_colours(int wanted) const {
    unsigned long seen[8];
    int count = 0;
    for (int y = 0; y < image_->height; ++y) {
      for (int x = 0; x < image_->width; ++x) {
        unsigned long colour = pixel(x, y);
        bool known = false;
        for (int i = 0; i < count && !known; ++i) known = seen[i] == colour;
        if (known) continue;
        seen[count++] = colour;
        if (count >= wanted) return true;
      }
    }
    return false;
  }

  unsigned long pixel(int x, int y) const { return XGetPixel(image_, x, y) & 0xffffff; }

  void write_ppm(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6\n%d %d\n255\n", image_->width, image_->height);
    for (int y = 0; y < image_->height; ++y) {
      for (int x = 0; x < image_->width; ++x) {
        unsigned long colour = pixel(x, y);
        unsigned char rgb[3] = {static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
                                static_cast<unsigned char>(colour)};
        std::fwrite(rgb, 1, 3, file);
      }
    }
    std::fclose(file);
  }

 private:
  XImage* image_;
};

struct ForbiddenPixel {
  int x = -1;
  int y = -1;
  unsigned long colour = 0;
  bool shown_on(const ScreenImage& screen) const { return x >= 0 && screen.pixel(x, y) == colour; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: window-settle-watch QUIET_MS TIMEOUT_MS SHOT [--not X,Y,RRGGBB] PROGRAM...\n");
    return 2;
  }
  auto quiet = std::chrono::milliseconds(std::atol(argv[1]));
  auto limit = std::chrono::milliseconds(std::atol(argv[2]));
  std::string shot = argv[3];
  int program = 4;
  ForbiddenPixel forbidden;
  if (std::strcmp(argv[4], "--not") == 0 && argc > 6) {
    if (std::sscanf(argv[5], "%d,%d,%lx", &forbidden.x, &forbidden.y, &forbidden.colour) != 3) {
      std::fprintf(stderr, "window-settle-watch: --not takes X,Y,RRGGBB\n");
      return 2;
    }
    program = 6;
  }
  const char* frames = std::getenv("WATCH_FRAMES");

  Display* display = XOpenDisplay(nullptr);
  int damage_event = 0;
  int damage_error = 0;
  if (display == nullptr || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::fprintf(stderr, "window-settle-watch: no display with the DAMAGE extension\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  int width = DisplayWidth(display, DefaultScreen(display));
  int height = DisplayHeight(display, DefaultScreen(display));
  Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
  ScreenImage shown(display, root, width, height);
  bool shown_is_page = false;

  auto started = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[program], argv + program);
    _exit(127);
  }

  bool changed_once = false;
  bool settled = false;
  Clock::time_point first_change{};
  Clock::time_point last_change = started;
  Clock::time_point last_read = started;
  // The first drawing since the last read-back: a change found by the read-back dates from it.
  bool drawn = false;
  Clock::time_point drawn_at{};
  while (Clock::now() - started < limit) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, 10);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != damage_event + XDamageNotify) continue;
      XDamageSubtract(display, damage, None, None);
      if (!drawn) drawn_at = Clock::now();
      drawn = true;
    }
    auto now = Clock::now();
    if (drawn && now - last_read >= kReadEvery) {
      ScreenImage screen(display, root, width, height);
      last_read = now;
      drawn = false;
      if (screen.pixels_differing_from(shown) >= kChangedPixels) {
        shown = std::move(screen);
        shown_is_page = shown.has_colours(3) && !forbidden.shown_on(shown);
        last_change = drawn_at;
        if (!changed_once) first_change = drawn_at;
        changed_once = true;
        std::printf("change_ms %lld\n", ms_since(started, last_change));
        if (frames != nullptr) shown.write_ppm(std::string(frames) + "/" + std::to_string(ms_since(started, last_change)) + ".ppm");
      }
    }
    if (changed_once && !drawn && now - last_change >= quiet && shown_is_page) {
      settled = true;
      break;
    }
  }
  if (settled) {
    std::printf("first_change_ms %lld\nsettled_ms %lld\n", ms_since(started, first_change),
                ms_since(started, last_change));
    shown.write_ppm(shot);
  } else {
    std::printf("timeout\n");
  }
  std::printf("pid %d\n", static_cast<int>(child));
  std::fflush(stdout);
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  int status = 0;
  waitpid(child, &status, 0);
  return settled ? 0 : 1;
}
