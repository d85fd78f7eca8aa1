#pragma once

// The program unloads this library after every call. Libraries it brings
// into the process that register state elsewhere (xmlsec with OpenSSL, Qt's
// GUI libraries with QtCore, libcurl, p11-kit) must not go with it: they stay loaded
// for the rest of the process.
void pinDependencies();
