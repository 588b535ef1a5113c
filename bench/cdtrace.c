/* cdtrace: what a program asks of a CD, for bench/cd-drive.
 *
 *   cdtrace TREE MOUNTPOINT LOG [FUSE OPTIONS...]
 *
 * Mounts TREE (a disc's tree, extracted from its image) read-only at
 * MOUNTPOINT through FUSE, and writes to LOG one line per request that reaches
 * it past the kernel's caches, in the order the requests arrive, fields
 * separated by tabs, the path last:
 *
 *   R  SECONDS  OFFSET  SIZE  PATH   file data read (reads, page faults of
 *                                    mapped files and programs, readahead)
 *   L  SECONDS  PATH                 a name looked up, found or not
 *   D  SECONDS  PATH                 a folder listed (in name order, as a
 *                                    disc's folders are)
 *   M  SECONDS  PATH                 a mark: a look-up of /.cdtrace-mark...
 *
 * SECONDS is CLOCK_MONOTONIC. A disc never changes while it is mounted, so
 * names, attributes and file pages are kept by the kernel for as long as the
 * mount lasts, as for a mounted CD; readahead is the kernel's default for
 * block devices, 128 KiB. bench/cd-drive runs it single-threaded (-s): the
 * requests are answered one after another, as one drive answers them.
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char* tree;
static FILE* out;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The path below TREE; FUSE paths start with "/". */
static int Native(const char* path, char* native) {
  const int n = snprintf(native, PATH_MAX, "%s%s", tree, path);
  return n > 0 && n < PATH_MAX;
}

static void* Init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  conn->max_readahead = 128 * 1024;
  cfg->entry_timeout = 1e6;
  cfg->attr_timeout = 1e6;
  cfg->negative_timeout = 1e6;
  cfg->kernel_cache = 1;
  return NULL;
}

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  if (strncmp(path, "/.cdtrace-mark", 14) == 0) {
    fprintf(out, "M\t%.6f\t%s\n", Now(), path);
    return -ENOENT;
  }
  if (strcmp(path, "/") != 0) fprintf(out, "L\t%.6f\t%s\n", Now(), path);
  char native[PATH_MAX];
  if (!Native(path, native)) return -ENAMETOOLONG;
  if (lstat(native, st) != 0) return -errno;
  st->st_mode &= ~(mode_t)0222;
  return 0;
}

static int ByName(const struct dirent** a, const struct dirent** b) { return strcmp((*a)->d_name, (*b)->d_name); }

static int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                   enum fuse_readdir_flags flags) {
  (void)offset;
  (void)fi;
  (void)flags;
  fprintf(out, "D\t%.6f\t%s\n", Now(), path);
  char native[PATH_MAX];
  if (!Native(path, native)) return -ENAMETOOLONG;
  /* In name order, as a disc's folder lists them (its records are sorted by
     name), not in the order of the file system that holds the tree. */
  struct dirent** entries = NULL;
  const int n = scandir(native, &entries, NULL, ByName);
  if (n < 0) return -errno;
  for (int i = 0; i < n; ++i) {
    if (fill(buf, entries[i]->d_name, NULL, 0, 0)) break;
  }
  for (int k = 0; k < n; ++k) free(entries[k]);
  free(entries);
  return 0;
}

static int Open(const char* path, struct fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  char native[PATH_MAX];
  if (!Native(path, native)) return -ENAMETOOLONG;
  const int fd = open(native, O_RDONLY);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  fi->keep_cache = 1;
  return 0;
}

static int Read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  fprintf(out, "R\t%.6f\t%lld\t%zu\t%s\n", Now(), (long long)offset, size, path);
  const ssize_t got = pread((int)fi->fh, buf, size, offset);
  return got < 0 ? -errno : (int)got;
}

static int Release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int ReadLink(const char* path, char* buf, size_t size) {
  char native[PATH_MAX];
  if (!Native(path, native)) return -ENAMETOOLONG;
  const ssize_t n = readlink(native, buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

static const struct fuse_operations operations = {
    .init = Init,
    .getattr = GetAttr,
    .readdir = ReadDir,
    .open = Open,
    .read = Read,
    .release = Release,
    .readlink = ReadLink,
};

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: cdtrace TREE MOUNTPOINT LOG [FUSE OPTIONS...]\n");
    return 2;
  }
  static char real[PATH_MAX];
  if (!realpath(argv[1], real)) {
    perror(argv[1]);
    return 2;
  }
  tree = real;
  out = fopen(argv[3], "w");
  if (!out) {
    perror(argv[3]);
    return 2;
  }
  setvbuf(out, NULL, _IOLBF, 1 << 16);  /* line by line: bench/cd-drive watches it */
  /* fuse_main gets: the program's name, the mount point, the options. */
  char** args = calloc((size_t)argc, sizeof *args);
  if (!args) return 2;
  int n = 0;
  args[n++] = argv[0];
  args[n++] = argv[2];
  for (int i = 4; i < argc; ++i) args[n++] = argv[i];
  const int status = fuse_main(n, args, &operations, NULL);
  fclose(out);
  free(args);
  return status;
}
