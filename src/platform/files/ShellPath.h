// The shell library's path helpers the program uses. "/" and "\" both separate; a path
// written with "\" alone keeps "\" in the results. Roots are "/", "C:\" (paths of the other
// platform) and "\\server\share\". Threads: any thread.
#pragma once

#include "platform/base/WinTypes.h"

// Removes "." and ".." components (".." above the root is dropped). lpszDst holds MAX_PATH
// bytes; FALSE when the result does not fit. An empty result is "\" or "/" as written.
BOOL PathCanonicalizeA(LPSTR lpszDst, LPCSTR lpszSrc);
// The longest common leading run of whole components, compared ignoring case; written to
// achPath (MAX_PATH bytes) when given. Returns its length.
int PathCommonPrefixA(LPCSTR pszFile1, LPCSTR pszFile2, LPSTR achPath);
// The first character after the root, or null for a path without one (a relative path).
LPCSTR PathSkipRootA(LPCSTR pszPath);
inline BOOL PathCanonicalize(LPSTR d, LPCSTR s) { return PathCanonicalizeA(d, s); }
inline int PathCommonPrefix(LPCSTR a, LPCSTR b, LPSTR o) { return PathCommonPrefixA(a, b, o); }
inline LPCSTR PathSkipRoot(LPCSTR p) { return PathSkipRootA(p); }
