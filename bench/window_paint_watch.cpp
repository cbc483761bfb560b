// window-paint-watch X Y RRGGBB TIMEOUT_MS PROGRAM...: starts PROGRAM and polls one screen pixel
// until it shows the colour RRGGBB (the page's first paint), prints "first_paint_ms N" and
// "pid P", then waits for the program to end. Prints "timeout" when the colour does not come.
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: window-paint-watch X Y RRGGBB TIMEOUT_MS PROGRAM...\n");
    return 2;
  }
  int x = std::atoi(argv[1]);
  int y = std::atoi(argv[2]);
  unsigned long wanted = std::strtoul(argv[3], nullptr, 16);
  auto limit = std::chrono::milliseconds(std::atol(argv[4]));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window-paint-watch: cannot open the display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);

  auto started = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[5], argv + 5);
    _exit(127);
  }
  bool painted = false;
  while (!painted && std::chrono::steady_clock::now() - started < limit) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) & 0xffffff : 0;
    if (image != nullptr) XDestroyImage(image);
    if (pixel == wanted) {
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      std::printf("first_paint_ms %lld\n", static_cast<long long>(elapsed.count()));
      painted = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (!painted) std::printf("timeout\n");
  std::printf("pid %d\n", static_cast<int>(child));
  std::fflush(stdout);
  XCloseDisplay(display);
  int status = 0;
  waitpid(child, &status, 0);
  return painted ? 0 : 1;
}
