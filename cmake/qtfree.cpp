// SPDX-License-Identifier: MIT
// Compiled into each library that knows nothing of Qt: where a Qt header can be found,
// the library does not build.
#if __has_include(<QtCore/qglobal.h>) || __has_include(<QtGlobal>) || __has_include(<QObject>)
#error "a Qt header is on the include path of a library that must not use Qt"
#endif
