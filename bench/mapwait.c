/* mapwait: start-up and memory of a program with a window, for bench/run.
 *
 *   mapwait [--clock] [--then COMMAND] WIDTH HEIGHT PROGRAM [ARGS...]
 *
 * Starts PROGRAM on $DISPLAY and waits for the first top-level window of
 * WIDTH x HEIGHT to be mapped. Prints "mapped SECONDS RSS_KIB": the time from
 * just before the start to the map event, and the program's resident memory
 * at that moment; with --clock also "clock SECONDS", CLOCK_MONOTONIC at the
 * map event (bench/cd-drive cuts its trace there). With --then, runs COMMAND through the shell (the mapped
 * window's id in $WINDOW), waits for the next top-level window to be mapped
 * and prints "then SECONDS RSS_KIB" likewise. Then ends the program.
 *
 * The screen should have no window manager: a top-level window is then a
 * child of the root, and its MapNotify reaches the root's substructure mask.
 */
#define _POSIX_C_SOURCE 200809L
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <poll.h>
#include <xcb/xcb.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static long RssKib(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "VmRSS:", 6) == 0) {
      kib = strtol(line + 6, NULL, 10);
      break;
    }
  }
  fclose(f);
  return kib;
}

/* Waits up to `timeout` seconds for a MapNotify of a child of the root; with
 * width > 0 only one of that size counts. Returns the window, or 0. */
static xcb_window_t WaitForMap(xcb_connection_t* c, int width, int height, double timeout) {
  const double deadline = Now() + timeout;
  for (;;) {
    xcb_generic_event_t* e;
    while ((e = xcb_poll_for_event(c)) != NULL) {
      if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
        const xcb_window_t w = ((xcb_map_notify_event_t*)e)->window;
        free(e);
        if (width <= 0) return w;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), NULL);
        const int match = g && g->width == width && g->height == height;
        free(g);
        if (match) return w;
        continue;
      }
      free(e);
    }
    if (xcb_connection_has_error(c)) return 0;
    const double left = deadline - Now();
    if (left <= 0) return 0;
    struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&p, 1, (int)(left * 1000) + 1);
  }
}

int main(int argc, char** argv) {
  const char* then = NULL;
  int clock = 0;
  int a = 1;
  if (a < argc && strcmp(argv[a], "--clock") == 0) {
    clock = 1;
    ++a;
  }
  if (a + 1 < argc && strcmp(argv[a], "--then") == 0) {
    then = argv[a + 1];
    a += 2;
  }
  if (argc - a < 3) {
    fprintf(stderr, "usage: mapwait [--clock] [--then COMMAND] WIDTH HEIGHT PROGRAM [ARGS...]\n");
    return 2;
  }
  const int width = atoi(argv[a]);
  const int height = atoi(argv[a + 1]);
  char** program = argv + a + 2;

  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "mapwait: cannot open the display\n");
    return 2;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL)); /* the mask is in force */

  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(program[0], program);
    _exit(127);
  }
  int status = 0;
  const xcb_window_t w = WaitForMap(c, width, height, 30);
  if (w == 0) {
    fprintf(stderr, "mapwait: no %dx%d window was mapped\n", width, height);
    status = 1;
  } else {
    const double at = Now();
    printf("mapped %.6f %ld\n", at - start, RssKib(pid));
    if (clock) printf("clock %.6f\n", at);
    fflush(stdout);
    if (then) {
      char id[32];
      snprintf(id, sizeof id, "%u", (unsigned)w);
      setenv("WINDOW", id, 1);
      const double t0 = Now();
      if (system(then) != 0) {
        fprintf(stderr, "mapwait: the command failed\n");
        status = 1;
      } else if (WaitForMap(c, 0, 0, 30) == 0) {
        fprintf(stderr, "mapwait: no window was mapped after the command\n");
        status = 1;
      } else {
        printf("then %.6f %ld\n", Now() - t0, RssKib(pid));
      }
    }
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, NULL, WNOHANG) == pid) break;
    if (i == 199) {
      kill(pid, SIGKILL);
      waitpid(pid, NULL, 0);
    }
    nanosleep(&(struct timespec){0, 10000000}, NULL);
  }
  xcb_disconnect(c);
  return status;
}
