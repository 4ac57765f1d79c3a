// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QtGlobal>

#include <fcntl.h>
#include <string>
#include <unistd.h>

// Arms one fault of the LD_PRELOAD seam (faultinject.c) for as long as it lives.
class Armed
{
public:
    Armed(const char *variable, const QByteArray &value)
        : m_variable(variable)
    {
        if (!value.isEmpty())
            qputenv(variable, value);
    }
    ~Armed() { qunsetenv(m_variable); }
    Armed(const Armed &) = delete;
    Armed &operator=(const Armed &) = delete;

private:
    const char *m_variable;
};

inline bool seamLoaded()
{
    return qgetenv("LD_PRELOAD").contains("faultinject");
}

// Set by run-in-namespace.sh when the suite runs as root in a mount namespace of its own.
inline bool privateMounts()
{
    return qEnvironmentVariableIsSet("QUILLORA_PRIVATE_MOUNTS");
}

// Whether the file system of folder makes unnamed files (O_TMPFILE).
inline bool unnamedFilesIn(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Whether a program ran and ended with success.
inline bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}
