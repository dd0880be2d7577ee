// A plain SDL program beside the game in the same display: a window of the
// game's size drawn with OpenGL at 30 frames a second (a full-window picture
// and a few pictures moving over it, each a SDL_RenderCopy, then a present),
// so that the window benchmark can tell a frame the game makes late from a
// moment when the machine or the display held everyone up.
//
//   window_peer LOG SECONDS PICTURE...
//
// Each frame is a line of LOG: when it was due and when it ended on the
// steady clock, and how long its work took. The program stops after SECONDS
// or when it is asked to quit (SIGTERM arrives as SDL's quit event).
#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

long long nanoseconds(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LOG SECONDS PICTURE...\n", argv[0]);
    return 2;
  }
  double seconds = std::atof(argv[2]);
  if (!(seconds > 0) || seconds > 24 * 3600) {
    std::fprintf(stderr, "window_peer: bad number of seconds: %s\n", argv[2]);
    return 2;
  }
  std::FILE* log = std::fopen(argv[1], "w");
  if (!log) {
    std::fprintf(stderr, "window_peer: cannot write %s\n", argv[1]);
    return 1;
  }
  std::setvbuf(log, nullptr, _IOLBF, 0); // the benchmark waits for the first lines
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_peer: %s\n", SDL_GetError());
    std::fclose(log);
    return 1;
  }
  constexpr int kW = 640, kH = 960;
  SDL_Window* window = SDL_CreateWindow("plain SDL peer", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, kW, kH, SDL_WINDOW_OPENGL);
  SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!r) {
    std::fprintf(stderr, "window_peer: %s\n", SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    std::fclose(log);
    return 1;
  }
  std::vector<SDL_Texture*> pictures;
  for (int i = 3; i < argc; ++i) {
    SDL_Texture* t = IMG_LoadTexture(r, argv[i]);
    if (t)
      pictures.push_back(t);
    else
      std::fprintf(stderr, "window_peer: cannot load %s: %s\n", argv[i], IMG_GetError());
  }
  using clock = std::chrono::steady_clock;
  const auto interval =
      std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 30));
  const auto until = clock::now() + std::chrono::duration_cast<clock::duration>(
                                        std::chrono::duration<double>(seconds));
  auto due = clock::now();
  bool running = true;
  for (long frame = 0; running && clock::now() < until; ++frame) {
    auto start = clock::now();
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      int w = 0, h = 0;
      SDL_QueryTexture(pictures[i], nullptr, nullptr, &w, &h);
      SDL_Rect to{0, 0, kW, kH};
      if (i > 0) {
        // Moving a little every frame, as the game's pictures do.
        double phase = frame / 30.0 + double(i);
        to = {int(kW / 2 + 200 * std::sin(phase) - w / 2),
              int(kH / 2 + 300 * std::cos(phase) - h / 2), w, h};
      }
      SDL_RenderCopy(r, pictures[i], nullptr, &to);
    }
    SDL_RenderPresent(r);
    auto end = clock::now();
    std::fprintf(log, "{\"due_ns\":%lld,\"end_ns\":%lld,\"ms\":%.3f}\n", nanoseconds(due),
                 nanoseconds(end), std::chrono::duration<double, std::milli>(end - start).count());
    due += interval;
    auto now = clock::now();
    if (due < now - interval) due = now; // fell far behind: do not try to catch up
    if (due > now) std::this_thread::sleep_until(due);
  }
  for (SDL_Texture* t : pictures) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  SDL_Quit();
  std::fclose(log);
  return 0;
}
