# The Debian packages the editor needs to build and run (the Wayland platform plugin
# included, so that a session without X starts it natively), and those its tests add.
BUILD_PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev fonts-liberation
                qt6-wayland)
TEST_PACKAGES=(xvfb xauth x11-utils xdotool xclip openbox imagemagick desktop-file-utils appstream fonts-dejavu-core
               clang libclang-rt-14-dev attr acl libbenchmark-dev
               dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0)
