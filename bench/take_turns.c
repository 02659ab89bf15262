/* take_turns RUNS FIRST SECOND: runs two programs one after the other, RUNS times each,
   taking turns run by run, with standard error on /dev/null, and prints the median wall
   time of each in microseconds and their ratio. Taking turns at every run lets the drift
   of a shared machine fall on both alike; rounds of many runs of one program each do not.
   FIRST and SECOND are a program and its words, separated by single spaces. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

enum { MAX_WORDS = 16 };

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a;
    const double y = *(const double*)b;
    return (x > y) - (x < y);
}

static void split(char* line, char** words) {
    int n = 0;
    for (char* w = strtok(line, " "); w != NULL && n < MAX_WORDS - 1; w = strtok(NULL, " ")) words[n++] = w;
    words[n] = NULL;
}

static double run_once(char** words, const posix_spawn_file_actions_t* actions) {
    pid_t pid;
    int status;
    const double start = now_us();
    if (posix_spawn(&pid, words[0], actions, NULL, words, environ) != 0) return -1;
    waitpid(pid, &status, 0);
    return now_us() - start;
}

int main(int argc, char** argv) {
    if (argc != 4 || atoi(argv[1]) <= 0) {
        fprintf(stderr, "usage: take_turns RUNS FIRST SECOND\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    char* words[2][MAX_WORDS];
    split(argv[2], words[0]);
    split(argv[3], words[1]);
    double* times[2] = {malloc(sizeof(double) * runs), malloc(sizeof(double) * runs)};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int r = 0; r < runs; ++r) {
        for (int p = 0; p < 2; ++p) times[p][r] = run_once(words[p], &actions);
    }
    qsort(times[0], runs, sizeof(double), by_value);
    qsort(times[1], runs, sizeof(double), by_value);
    const double first = times[0][runs / 2];
    const double second = times[1][runs / 2];
    printf("%.0f %.0f %.2f\n", first, second, second / first);
    return 0;
}
