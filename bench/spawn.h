#pragma once

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// Starting a program the cheapest way there is, so that what is timed is the program's own
// start and work: posix_spawn with its output to /dev/null, and waitpid. Gives the process
// id, or -1.
inline pid_t spawnProgram(const QList<QByteArray> &arguments)
{
    QList<char *> argv;
    QList<QByteArray> copies = arguments;
    for (QByteArray &argument : copies)
        argv.append(argument.data());
    argv.append(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv.first(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// The exit status of a program that ended, or -1 when it did not end normally.
inline int waitForProgram(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
