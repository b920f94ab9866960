// Addresses of the internet classes: splitting a URL into its service, server, object and
// port as the class library's parser does. Thread: any.
#pragma once

#include "platform/mfc/CString.h"

using INTERNET_PORT = WORD;
constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;
constexpr INTERNET_PORT INTERNET_DEFAULT_GOPHER_PORT = 70;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

constexpr DWORD AFX_INET_SERVICE_FTP = 1;
constexpr DWORD AFX_INET_SERVICE_GOPHER = 2;
constexpr DWORD AFX_INET_SERVICE_HTTP = 3;
constexpr DWORD AFX_INET_SERVICE_FILE = 4;
constexpr DWORD AFX_INET_SERVICE_MAILTO = 5;
constexpr DWORD AFX_INET_SERVICE_NEWS = 8;
constexpr DWORD AFX_INET_SERVICE_NNTP = 9;
constexpr DWORD AFX_INET_SERVICE_TELNET = 11;
constexpr DWORD AFX_INET_SERVICE_HTTPS = 14;
constexpr DWORD AFX_INET_SERVICE_UNK = 0x1000;

// "service://[user[:password]@]server[:port][/object]". FALSE (service AFX_INET_SERVICE_UNK)
// without a known service and "://", with an empty server where one is needed, or with a
// port that is not a number from 1 to 65535. The object is "/" when the URL has none; the port
// is the service's default when none is given.
BOOL AfxParseURL(LPCSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort);
BOOL AfxParseURLEx(LPCSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                   INTERNET_PORT& nPort, CString& strUsername, CString& strPassword, DWORD dwFlags = 0);
