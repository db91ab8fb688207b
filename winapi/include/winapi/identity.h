/* Who the program is, for the Linux build only: the program hands this over
 * before main runs (a static initializer in a source its Linux build links,
 * as the embedded resources are handed over), and every part of winapi that
 * names the program on the desktop or in the file system asks for it here.
 * The Windows build needs none of it: Windows knows the program by its file. */
#ifndef WINAPI_IDENTITY_H
#define WINAPI_IDENTITY_H

namespace winapi {

struct ApplicationIdentity {
    /* The program's short name: its configuration folder
     * (${XDG_CONFIG_HOME:-$HOME/.config}/NAME), its temporary files there, and
     * its name to the toolkit when it was started without one. */
    const char *name;
    /* The desktop entry's name: the X11 window class and the Wayland app id. */
    const char *applicationId;
    /* The icon theme's name for the program's icon. */
    const char *iconName;
    /* Where the installed help files are, relative to the executable's folder
     * (help/ beside the executable is looked at first); null for none. */
    const char *helpFolder;
    /* The program's version, which `PROGRAM --version` prints; null for none. */
    const char *version;
    /* What `PROGRAM --help` prints below its usage line: what the program is
     * and how it is used (its keys); null for nothing. */
    const char *usage;
    /* The same for a German user (the locale decides, as for the resources);
     * null for the English text. */
    const char *germanUsage;
};

/* Called once, before main. The strings must live as long as the program. */
void registerApplicationIdentity(const ApplicationIdentity &identity);

}  // namespace winapi

#endif /* WINAPI_IDENTITY_H */
