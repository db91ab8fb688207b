// The atomic file: the lock on its folder, the temporary file, the rename,
// the old file set aside.
#include "atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>

namespace winapi {

namespace {

// How long a write waits for another writer to finish.
constexpr std::chrono::milliseconds lockPatience{2000};

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the file's content lives: the path itself, or the end of the
// chain of symlinks it is (which need not exist yet).
std::optional<std::string> followLinks(std::string path, int &error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(256, '\0');
        ssize_t length;
        while ((length = readlink(path.c_str(), target.data(), target.size())) == static_cast<ssize_t>(target.size()))
            target.resize(target.size() * 2);
        if (length <= 0) {
            error = length < 0 ? errno : ENOENT;
            return std::nullopt;
        }
        target.resize(static_cast<size_t>(length));
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    error = ELOOP;
    return std::nullopt;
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

private:
    int fd_;
};

}  // namespace

FileContent readFile(const std::string &path) {
    FileContent file;
    // Checked before opening and again on what was opened, which may have
    // been put in the file's place in between.
    const auto unreadable = [&file](bool failed) {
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
    };
    if (unreadable(stat(path.c_str(), &file.info) != 0)) return file;
    FileDescriptor in(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (unreadable(in.get() < 0 || fstat(in.get(), &file.info) != 0)) return file;
    file.bytes.resize(static_cast<size_t>(file.info.st_size) + 1);
    size_t done = 0;
    while (true) {
        if (done == file.bytes.size()) file.bytes.resize(file.bytes.size() * 2);
        ssize_t n = read(in.get(), file.bytes.data() + done, file.bytes.size() - done);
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

// Waits for other writers, but not for ever. The lock is on the registry's
// folder itself, so no lock file is left behind; it ends with the descriptor.
int lockFolder(int folder) {
    auto giveUp = std::chrono::steady_clock::now() + lockPatience;
    while (flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        if (std::chrono::steady_clock::now() >= giveUp) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

// Temporary files are named after their writer's process.
const std::string_view temporarySuffix = ".tmp";

std::string temporaryName(const std::string &prefix, pid_t writer) {
    return prefix + std::to_string(writer) + std::string(temporarySuffix);
}

// The writer of a temporary file; 0 for any other name.
pid_t temporaryWriter(std::string_view prefix, std::string_view name) {
    if (name.size() <= prefix.size() + temporarySuffix.size() ||
        name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - temporarySuffix.size()) != temporarySuffix)
        return 0;
    std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - temporarySuffix.size());
    if (digits.size() > 9 || digits[0] == '0') return 0;
    pid_t writer = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        writer = writer * 10 + (c - '0');
    }
    return writer;
}

// Removes the temporary files of writers that died before their rename. The
// caller holds the lock, so a file of its own process is a leftover too.
void removeStaleTemporaries(const std::string &folder, const std::string &prefix) {
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    while (dirent *entry = readdir(dir.get())) {
        pid_t writer = temporaryWriter(prefix, entry->d_name);
        if (writer > 0 && (writer == getpid() || (kill(writer, 0) != 0 && errno == ESRCH)))
            unlinkat(dirfd(dir.get()), entry->d_name, 0);
    }
}

// Moves a file that is not a .reg file aside, to a name that says when:
// "registry.reg.unreadable-20260131-235959", never replacing another file.
int moveAside(const std::string &path) {
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".unreadable-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A file system that cannot rename without replacing: a second name,
        // and the rename of the new file takes the first.
        if (link(path.c_str(), aside.c_str()) == 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Replaces the file at path by one holding bytes, with the mode of the old
// one (old: its status, or null when there is none); an unreadable old file is
// moved aside first. On failure the old file stays where it was.
int replaceWith(const std::string &path, const std::string &prefix, const std::string &bytes, const struct stat *old,
                bool setAside) {
    const std::string folder = folderOf(path);
    const std::string temporary = folder + "/" + temporaryName(prefix, getpid());
    unlink(temporary.c_str());
    FileDescriptor out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) return errno;
    int error = 0;
    if (old && fchmod(out.get(), old->st_mode & 07777) != 0) error = errno;
    if (!error && (!writeAll(out.get(), bytes) || fsync(out.get()) != 0)) error = errno;
    if (close(out.release()) != 0 && !error) error = errno;
    if (!error && setAside) error = moveAside(path);
    if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get());
    return 0;
}

}  // namespace

int replaceFile(const AtomicFile &file, const std::function<Replacement(std::optional<std::string> old)> &change) {
    FileDescriptor folder(open(folderOf(file.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return errno;
    if (int error = lockFolder(folder.get())) return error;

    int error = 0;
    std::optional<std::string> target = followLinks(file.path, error);
    if (!target) return error;
    removeStaleTemporaries(folderOf(*target), file.temporaryPrefix);
    FileContent old = readFile(*target);
    if (old.state == FileContent::NotRegular) return EACCES;
    if (old.state == FileContent::Failed) return old.error;

    const bool found = old.state == FileContent::Read;
    Replacement replacement = change(found ? std::optional<std::string>(std::move(old.bytes)) : std::nullopt);
    return replaceWith(*target, file.temporaryPrefix, replacement.bytes, found ? &old.info : nullptr,
                       replacement.setAside);
}

}  // namespace winapi
