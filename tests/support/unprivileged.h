#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <unistd.h>

#include <vector>

// While it lives, a test run as root acts as user nobody, on whom file modes bite (root reads
// a 0200 file and writes into a 0555 folder), and to whom root's processes are another user's
// (kill(pid, 0) fails with EPERM). Run as anyone else, it changes nothing: the modes bite
// already. The folders on the way must let nobody pass. The real and effective ids are
// nobody's; the saved ones stay root's, to come back to.
class Unprivileged
{
public:
    static constexpr uid_t Nobody = 65534;

    Unprivileged()
    {
        if (geteuid() != 0)
            return;
        m_wasRoot = true;
        m_groups.resize(size_t(qMax(getgroups(0, nullptr), 0)));
        if (getgroups(int(m_groups.size()), m_groups.data()) < 0)
            m_groups.clear();
        m_dropped = setgroups(0, nullptr) == 0 && setresgid(Nobody, Nobody, 0) == 0 &&
                    setresuid(Nobody, Nobody, 0) == 0;
    }
    ~Unprivileged()
    {
        if (!m_wasRoot)
            return;
        [[maybe_unused]] const bool restored = setresuid(0, 0, 0) == 0 && setresgid(0, 0, 0) == 0 &&
                                               setgroups(m_groups.size(), m_groups.data()) == 0;
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

    // Whether file modes now bite.
    bool modesBite() const { return !m_wasRoot || m_dropped; }

private:
    bool m_wasRoot = false;
    bool m_dropped = false;
    std::vector<gid_t> m_groups;
};
#endif
