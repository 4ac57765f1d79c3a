# The Debian packages the editor needs to build and run, and those its tests add.
BUILD_PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev fonts-liberation)
TEST_PACKAGES=(xvfb xauth x11-utils xdotool xclip openbox imagemagick desktop-file-utils appstream fonts-dejavu-core
               clang libclang-rt-14-dev attr acl libbenchmark-dev)
# The typing-latency row of the benchmark: its own X server, window manager and X clients.
LATENCY_PACKAGES=(xvfb xauth openbox xdotool xclip libx11-dev libxext-dev libxtst-dev)
