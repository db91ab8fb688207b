// The atomic file: the lock on its folder, the temporary file, the rename,
// the old file set aside.
#include "atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace winapi {

namespace {

// How long a writer waits for the lock once its turn has come; a Save holds
// it for a few milliseconds (under 0.1 s on a machine kept busy, see the
// performance notes), so only a writer that hangs, or another program that
// keeps the lock, runs this out.
constexpr std::chrono::milliseconds lockPatience{2000};
// How long a writer in the queue waits while the one ahead of it does not
// move on: that one's patience and as long again to hold the lock.
constexpr std::chrono::milliseconds queuePatience = 2 * lockPatience;
// How often a writer in the queue looks whether its turn has come.
constexpr std::chrono::microseconds queueLook{500};

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// ---- Following links ---------------------------------------------------------------

// The owner of what stands at path (which has no link in it), or, where
// nothing stands, of the folder it would be made in.
int ownerOfPlace(std::string path, uid_t &owner) {
    while (true) {
        struct stat info;
        if (lstat(path.c_str(), &info) == 0) {
            owner = info.st_uid;
            return 0;
        }
        if (errno != ENOENT || path == "/") return errno;
        path = folderOf(path);
    }
}

// A link is followed only where its owner is this process's user, root, or
// the owner of what it leads to (or of the folder that would be made in):
// so one account's link never steers another's writes onto files it could
// not write itself, as the kernel's protected links keep them in sticky
// folders.
bool mayFollow(uid_t linkOwner, const std::string &target) {
    if (linkOwner == geteuid() || linkOwner == 0) return true;
    uid_t owner = 0;
    return ownerOfPlace(target, owner) == 0 && owner == linkOwner;
}

// The path rest, taken from the folder done (a path without links, "" for
// the root), with every link in it followed where mayFollow allows: a path
// without links. What is not there yet ends it unchanged.
int resolveFrom(std::string done, std::string_view rest, std::string &out, int &hops) {
    for (size_t at = 0; at <= rest.size();) {
        size_t slash = std::min(rest.find('/', at), rest.size());
        const std::string_view part = rest.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            done = done.substr(0, done.rfind('/') == std::string::npos ? 0 : done.rfind('/'));
            continue;
        }
        std::string next = done + "/" + std::string(part);
        struct stat info;
        if (lstat(next.c_str(), &info) != 0) {
            if (errno != ENOENT) return errno;
            const std::string_view after = at < rest.size() ? rest.substr(at) : std::string_view();
            // What is to be made below a missing folder cannot climb out of it.
            if (after.find("..") != std::string_view::npos) return ENOENT;
            out = next + (after.empty() ? "" : "/" + std::string(after));
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) {
            done = std::move(next);
            continue;
        }
        if (++hops > 40) return ELOOP;
        std::string target(256, '\0');
        ssize_t length;
        while ((length = readlink(next.c_str(), target.data(), target.size())) == static_cast<ssize_t>(target.size()))
            target.resize(target.size() * 2);
        if (length <= 0) return length < 0 ? errno : ENOENT;
        target.resize(static_cast<size_t>(length));
        std::string followed;
        if (int error = resolveFrom(target[0] == '/' ? std::string() : done, target, followed, hops)) return error;
        if (!mayFollow(info.st_uid, followed)) return EACCES;
        done = followed == "/" ? std::string() : std::move(followed);
    }
    out = done.empty() ? "/" : done;
    return 0;
}

// An absolute path with its links followed (see resolveFrom).
int resolve(const std::string &path, std::string &out) {
    if (path.empty() || path[0] != '/') return EINVAL;
    int hops = 0;
    return resolveFrom(std::string(), path, out, hops);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

}  // namespace

namespace {

// Whether what stands at a name is no regular file (or nothing), which is
// then not opened at all.
bool settledBeforeOpening(FileContent &file, bool failed) {
    if (failed) {
        file.error = errno;
        file.state = errno == ENOENT ? FileContent::Missing : FileContent::Failed;
        return true;
    }
    if (!S_ISREG(file.info.st_mode)) {
        file.state = FileContent::NotRegular;
        return true;
    }
    return false;
}

// Reads the file that in was opened on (or failed to open, with errno set);
// info is what was found at its name before.
FileContent readOpened(FileContent file, int in, size_t limit) {
    if (settledBeforeOpening(file, in < 0 || fstat(in, &file.info) != 0)) return file;
    // A file may be larger than it says (it grows, or it is a kernel's file
    // of size 0): one byte more than the limit tells.
    const auto tooLarge = [&file] {
        file.state = FileContent::TooLarge;
        file.bytes = std::string();
        return file;
    };
    if (static_cast<unsigned long long>(file.info.st_size) > limit) return tooLarge();
    file.bytes.resize(static_cast<size_t>(file.info.st_size) + 1);
    size_t done = 0;
    while (true) {
        if (done == file.bytes.size()) {
            if (done > limit) return tooLarge();
            file.bytes.resize(std::min(file.bytes.size() * 2, limit + 1));
        }
        ssize_t n = read(in, file.bytes.data() + done, file.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.error = errno;
            file.state = FileContent::Failed;
            file.bytes.clear();
            return file;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    file.bytes.resize(done);
    file.state = FileContent::Read;
    return file;
}

}  // namespace

FileContent readFile(const std::string &path, size_t limit) {
    // Checked before opening and again on what was opened, which may have
    // been put in the file's place in between.
    FileContent file;
    if (settledBeforeOpening(file, stat(path.c_str(), &file.info) != 0)) return file;
    FileDescriptor in(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return readOpened(std::move(file), in.get(), limit);
}

namespace {

bool writeAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Waits for the lock, but not for ever. The lock is on the folder itself,
// so no lock file is left behind; it ends with the descriptor. The wait is
// the kernel's, a blocking flock that wakes the moment the lock is let go:
// it runs in a helper thread so that it can be given up at a deadline. A
// helper given up on lets the lock go as soon as it gets it.
int waitForLock(int folder) {
    if (flock(folder, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;

    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool givenUp = false;
        int error = 0;
    };
    auto wait = std::make_shared<Wait>();
    // The same open file: a lock taken through it is the folder descriptor's.
    int helperFolder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (helperFolder < 0) return errno;
    try {
        std::thread([wait, helperFolder] {
            int error = 0;
            while (flock(helperFolder, LOCK_EX) != 0)
                if (errno != EINTR) {
                    error = errno;
                    break;
                }
            std::lock_guard<std::mutex> guard(wait->mutex);
            if (wait->givenUp && error == 0) flock(helperFolder, LOCK_UN);
            close(helperFolder);
            wait->error = error;
            wait->finished = true;
            wait->done.notify_one();
        }).detach();
    } catch (const std::system_error &failure) {
        close(helperFolder);
        return failure.code().value() ? failure.code().value() : EAGAIN;
    }
    std::unique_lock<std::mutex> guard(wait->mutex);
    if (!wait->done.wait_for(guard, lockPatience, [&] { return wait->finished; })) {
        wait->givenUp = true;
        return EWOULDBLOCK;
    }
    return wait->error;
}

// The lowest ticket below ticket that another writer holds, or -1.
off_t firstAhead(int folder, off_t ticket) {
    off_t first = -1;
    while (ticket > 0) {
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = ticket;
        // A lock of someone else's over more than one byte is no ticket.
        if (fcntl(folder, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK || probe.l_len != 1) break;
        first = ticket = probe.l_start;
    }
    return first;
}

// Takes the folder's lock in the order the writers came: the kernel's flock
// keeps no queue, and a writer that had just let the lock go, or came
// later, could take it again and again before one that waited. Each writer
// takes a ticket, a shared lock on one byte of the folder at the time it
// came (in nanoseconds; a folder open for reading takes shared locks only,
// and the kernel tells who holds which), and waits for the lock only when no
// ticket below its own is left; it keeps its ticket while it holds the lock.
// Tickets go with their descriptor, so a writer that died leaves none, and
// no file is made for them. A writer gives up when the one ahead does not
// move on for queuePatience, or its own wait for the lock runs out. Where
// the file system keeps no such locks, the kernel's wait alone is left.
int lockFolder(int folder) {
    struct flock ticket {};
    ticket.l_type = F_RDLCK;
    ticket.l_whence = SEEK_SET;
    ticket.l_start = std::max<off_t>(
        1, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count());
    ticket.l_len = 1;
    if (fcntl(folder, F_OFD_SETLK, &ticket) != 0) return waitForLock(folder);
    const auto leave = [&ticket, folder] {
        ticket.l_type = F_UNLCK;
        fcntl(folder, F_OFD_SETLK, &ticket);
    };
    off_t ahead = -1;
    auto since = std::chrono::steady_clock::now();
    for (off_t first; (first = firstAhead(folder, ticket.l_start)) >= 0;) {
        const auto now = std::chrono::steady_clock::now();
        if (first != ahead) {
            ahead = first;
            since = now;
        } else if (now - since > queuePatience) {
            leave();
            return EWOULDBLOCK;
        }
        std::this_thread::sleep_for(queueLook);
    }
    int error = waitForLock(folder);
    if (error) leave();
    return error;
}

// Temporary files are named after their writer's process and a random
// part, PREFIX<pid>-<16 hex digits>.tmp, so that no other program can put
// something in their way beforehand.
const std::string_view temporarySuffix = ".tmp";

std::string temporaryName(const std::string &prefix, pid_t writer) {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != sizeof random)
        random = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15u;
    std::string part(16, '0');
    for (char &digit : part) {
        digit = "0123456789abcdef"[random & 15];
        random >>= 4;
    }
    return prefix + std::to_string(writer) + "-" + part + std::string(temporarySuffix);
}

// The writer of a temporary file (PREFIX<pid>.tmp too, as older writers
// named them); 0 for any other name.
pid_t temporaryWriter(std::string_view prefix, std::string_view name) {
    if (name.size() <= prefix.size() + temporarySuffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - temporarySuffix.size()) != temporarySuffix)
        return 0;
    std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - temporarySuffix.size());
    if (size_t dash = digits.find('-'); dash != std::string_view::npos) {
        std::string_view random = digits.substr(dash + 1);
        if (random.empty() || random.find_first_not_of("0123456789abcdef") != std::string_view::npos) return 0;
        digits = digits.substr(0, dash);
    }
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
    pid_t writer = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        writer = writer * 10 + (c - '0');
    }
    return writer;
}

// Removes the temporary files of writers that died before their rename. The
// caller holds the lock, so a file of its own process is a leftover too.
void removeStaleTemporaries(int folder, const std::string &prefix) {
    int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(fdopendir(listed), closedir);
    if (!dir) {
        close(listed);
        return;
    }
    while (dirent *entry = readdir(dir.get())) {
        pid_t writer = temporaryWriter(prefix, entry->d_name);
        if (writer > 0 && (writer == getpid() || (kill(writer, 0) != 0 && errno == ESRCH)))
            unlinkat(folder, entry->d_name, 0);
    }
}

// Where a file set aside went: its new name, and whether it is there as a
// second name only (a file system that cannot rename without replacing).
struct Aside {
    std::string name;
    bool linked = false;
};

// Moves a file that is not a .reg file aside, to a name that says when:
// "registry.reg.unreadable-20260131-235959", never replacing another file.
int moveAside(int folder, const std::string &name, Aside &aside) {
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = name + ".unreadable-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        aside.name = n == 1 ? base : base + "-" + std::to_string(n);
        if (renameat2(folder, name.c_str(), folder, aside.name.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A second name, and the rename of the new file takes the first.
        aside.linked = true;
        if (linkat(folder, name.c_str(), folder, aside.name.c_str(), 0) == 0) return 0;
        aside.linked = false;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Undoes moveAside, after the new file could not take the old one's place.
void putBack(int folder, const std::string &name, const Aside &aside) {
    if (aside.linked)
        unlinkat(folder, aside.name.c_str(), 0);
    else
        renameat2(folder, aside.name.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
}

// The names of a file's extended attributes; none where the file system
// has none.
int attributeNames(int fd, std::vector<std::string> &names) {
    std::string list;
    while (true) {
        ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? 0 : errno;
        list.resize(static_cast<size_t>(size));
        size = flistxattr(fd, list.data(), list.size());
        if (size < 0 && errno == ERANGE) continue;
        if (size < 0) return errno;
        list.resize(static_cast<size_t>(size));
        break;
    }
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find('\0', at);
        if (end == std::string::npos) end = list.size();
        if (end > at) names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return 0;
}

// An extended attribute's value; ENODATA where the file has none of the name.
int attributeValue(int fd, const std::string &name, std::string &value) {
    while (true) {
        ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return errno;
        value.resize(static_cast<size_t>(size));
        size = fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (size < 0 && errno == ERANGE) continue;
        if (size < 0) return errno;
        value.resize(static_cast<size_t>(size));
        return 0;
    }
}

// Gives the new file the old one's extended attributes, and no others: its
// ACL (system.posix_acl_access) among them, so that no one gains or loses
// access through the new file, nor through an ACL the folder hands down.
// Attributes the new file holds alike already (a security label) are left.
int copyAttributes(int from, int to) {
    std::vector<std::string> wanted, found;
    if (int error = attributeNames(from, wanted)) return error;
    if (int error = attributeNames(to, found)) return error;
    for (const std::string &name : wanted) {
        std::string value, present;
        if (int error = attributeValue(from, name, value)) {
            if (error == ENODATA) continue;
            return error;
        }
        if (attributeValue(to, name, present) == 0 && present == value) continue;
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
    }
    for (const std::string &name : found)
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && fremovexattr(to, name.c_str()) != 0 &&
            errno != ENODATA)
            return errno;
    return 0;
}

// What this process makes in a folder of another user's takes that user as
// owner and the folder's group, as a file it replaces keeps its owner: so
// root saving with a user's environment leaves nothing the user cannot use.
// Only root gives what it makes away; any other user keeps it.
int giveToFolderOwner(int folder, int made) {
    if (geteuid() != 0) return 0;
    struct stat owner;
    if (fstat(folder, &owner) != 0) return errno;
    if (owner.st_uid == geteuid() && owner.st_gid == getegid()) return 0;
    return fchown(made, owner.st_uid, owner.st_gid) == 0 ? 0 : errno;
}

// Replaces the file called name in folder by one holding bytes, with the
// owner, mode and extended attributes of the old one (old: its status, or
// null when there is none; oldFile: it, open); an unreadable old file is
// moved aside first. On failure the old file stays where it was.
int replaceWith(int folder, const std::string &name, const std::string &prefix, const std::string &bytes,
                const struct stat *old, int oldFile, bool setAside) {
    std::string temporary;
    FileDescriptor out;
    for (int tries = 0; out.get() < 0; ++tries) {
        temporary = temporaryName(prefix, getpid());
        out.reset(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.get() < 0 && (errno != EEXIST || tries == 8)) return errno;
    }
    int error = 0;
    // Another user's file (root saving with that user's environment) stays
    // theirs, owner and group, or is not replaced at all. Its mode is set
    // after, as a change of owner clears the set-id bits.
    if (old && (old->st_uid != geteuid() || old->st_gid != getegid()) &&
        fchown(out.get(), old->st_uid, old->st_gid) != 0)
        error = errno;
    if (!old) error = giveToFolderOwner(folder, out.get());
    if (!error && old && fchmod(out.get(), old->st_mode & 07777) != 0) error = errno;
    if (!error && old) error = copyAttributes(oldFile, out.get());
    if (!error && (!writeAll(out.get(), bytes) || fsync(out.get()) != 0)) error = errno;
    if (close(out.release()) != 0 && !error) error = errno;
    Aside aside;
    const bool movedAside = !error && setAside && (error = moveAside(folder, name, aside)) == 0;
    if (!error && renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        error = errno;
        if (movedAside) putBack(folder, name, aside);
    }
    if (error) {
        unlinkat(folder, temporary.c_str(), 0);
        return error;
    }
    // Until the folder is on the disk, a crash may bring back the old file:
    // a Save that cannot be sure says so. A folder that cannot be synced at
    // all (EINVAL) has nothing to wait for.
    if (fsync(folder) != 0 && errno != EINVAL) return errno;
    return 0;
}

// Opens the folder at path, a path without links (as resolve gives it), for
// reading; a link put in its way since fails it (ELOOP, ENOTDIR).
int openFolder(const std::string &path, FileDescriptor &folder) {
    FileDescriptor at(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0) return errno;
    std::string_view rest(path);
    while (!rest.empty()) {
        size_t slash = std::min(rest.find('/'), rest.size());
        const std::string part(rest.substr(0, slash));
        rest.remove_prefix(std::min(slash + 1, rest.size()));
        if (part.empty()) continue;
        at.reset(openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (at.get() < 0) return errno;
    }
    folder.reset(openat(at.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() < 0 ? errno : 0;
}

bool sameInode(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

int makeFolders(const std::string &path, size_t existing) {
    std::string resolved;
    struct stat info;
    if (int error = resolve(path.substr(0, existing), resolved)) return error;
    if (stat(resolved.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    // One folder at a time, each made in a folder opened without following
    // links, the path followed anew after each (a link may lead on).
    for (int step = 0; step < 256; ++step) {
        if (int error = resolve(path, resolved)) return error;
        std::string there = resolved;
        while (lstat(there.c_str(), &info) != 0) {
            if (errno != ENOENT) return errno;
            there = folderOf(there);
        }
        if (there == resolved) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
        const std::string next = resolved.substr(0, resolved.find('/', there.size() + 1));
        FileDescriptor folder;
        if (int error = openFolder(there, folder)) return error;
        const std::string name = nameOf(next);
        if (mkdirat(folder.get(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        FileDescriptor made(openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        int error = made.get() < 0 ? errno : giveToFolderOwner(folder.get(), made.get());
        if (error) {
            unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR);
            return error;
        }
    }
    return ELOOP;
}

int replaceFile(const AtomicFile &file, const std::function<Replacement(std::optional<std::string> old)> &change) {
    // The lock is on the folder where the file is replaced, so that writers
    // through different links to one file wait for each other. The links are
    // followed again under the lock: one may have changed while waiting.
    FileDescriptor folder;
    std::string target;
    for (int tries = 0;; ++tries) {
        std::string before;
        if (int error = resolve(file.path, before)) return error;
        if (int error = openFolder(folderOf(before), folder)) return error;
        if (int error = lockFolder(folder.get())) return error;
        if (int error = resolve(file.path, target)) return error;
        struct stat locked, now;
        if (fstat(folder.get(), &locked) != 0) return errno;
        if (nameOf(target) == nameOf(before) && stat(folderOf(target).c_str(), &now) == 0 && sameInode(locked, now))
            break;
        if (tries == 8) return EBUSY;
    }
    const std::string name = nameOf(target);
    removeStaleTemporaries(folder.get(), file.temporaryPrefix);
    // Read without following a link: what resolve found is what is replaced.
    FileContent old;
    FileDescriptor in;
    if (!settledBeforeOpening(old, fstatat(folder.get(), name.c_str(), &old.info, AT_SYMLINK_NOFOLLOW) != 0)) {
        in.reset(openat(folder.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        old = readOpened(std::move(old), in.get(), file.readLimit);
    }
    if (old.state == FileContent::NotRegular) return EACCES;
    if (old.state == FileContent::Failed) return old.error;

    const bool read = old.state == FileContent::Read;
    const bool found = read || old.state == FileContent::TooLarge;
    // A file its owner made read-only stays as it is, as editors leave it.
    if (found && (old.info.st_mode & S_IWUSR) == 0) return EACCES;
    Replacement replacement = change(read ? std::optional<std::string>(std::move(old.bytes)) : std::nullopt);
    if (old.state == FileContent::TooLarge) replacement.setAside = true;
    return replaceWith(folder.get(), name, file.temporaryPrefix, replacement.bytes, found ? &old.info : nullptr,
                       in.get(), replacement.setAside);
}

}  // namespace winapi
