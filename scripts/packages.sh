# The Debian packages the editor needs to build and run (the Wayland platform plugin
# included, so that a session without X starts it natively, and DejaVu Sans for the
# desktop's sans-serif, which the menus, tabs and dialogs use), those that make its Debian
# package, and those its tests add (DejaVu's extra styles for the font dialog's tests;
# debootstrap for the check in a fresh root).
BUILD_PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev fonts-liberation
                fonts-dejavu-core qt6-wayland)
PACKAGE_PACKAGES=(dpkg-dev file)
TEST_PACKAGES=(xvfb xauth x11-utils xdotool xclip openbox imagemagick desktop-file-utils appstream lintian libglib2.0-bin fonts-dejavu-extra strace
               clang libclang-rt-14-dev attr acl libbenchmark-dev unicode-data
               dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0 orca speech-dispatcher
               weston libweston-10-dev wl-clipboard gir1.2-gtk-3.0
               ibus ibus-m17n m17n-db
               debootstrap)
# The typing-latency row of the benchmark: its own X server, window manager and X clients, a
# screen reader's side of the accessibility bus, and callgrind for the cost of a key.
LATENCY_PACKAGES=(xvfb xauth openbox xdotool xclip libx11-dev libxext-dev libxtst-dev
                  dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0 valgrind)
