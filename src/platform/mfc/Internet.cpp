#include "platform/mfc/Internet.h"

#include <cctype>
#include <string>
#include <string_view>

namespace halmora::mfc::detail
{
struct InternetScheme
{
    std::string_view name;
    DWORD service;
    INTERNET_PORT port;
};

constexpr InternetScheme kInternetSchemes[] = {
    {"ftp", AFX_INET_SERVICE_FTP, INTERNET_DEFAULT_FTP_PORT},
    {"gopher", AFX_INET_SERVICE_GOPHER, INTERNET_DEFAULT_GOPHER_PORT},
    {"http", AFX_INET_SERVICE_HTTP, INTERNET_DEFAULT_HTTP_PORT},
    {"https", AFX_INET_SERVICE_HTTPS, INTERNET_DEFAULT_HTTPS_PORT},
    {"file", AFX_INET_SERVICE_FILE, INTERNET_INVALID_PORT_NUMBER},
    {"mailto", AFX_INET_SERVICE_MAILTO, INTERNET_INVALID_PORT_NUMBER},
    {"news", AFX_INET_SERVICE_NEWS, INTERNET_INVALID_PORT_NUMBER},
    {"nntp", AFX_INET_SERVICE_NNTP, 119},
    {"telnet", AFX_INET_SERVICE_TELNET, 23},
};

bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace halmora::mfc::detail

BOOL AfxParseURLEx(LPCSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                   INTERNET_PORT& nPort, CString& strUsername, CString& strPassword, DWORD)
{
    using namespace halmora::mfc::detail;
    dwServiceType = AFX_INET_SERVICE_UNK;
    strServer.Empty();
    strObject.Empty();
    strUsername.Empty();
    strPassword.Empty();
    nPort = INTERNET_INVALID_PORT_NUMBER;
    if (pstrURL == nullptr)
        return FALSE;
    std::string_view url(pstrURL);
    while (!url.empty() && std::isspace(static_cast<unsigned char>(url.front())))
        url.remove_prefix(1);
    while (!url.empty() && std::isspace(static_cast<unsigned char>(url.back())))
        url.remove_suffix(1);
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos)
        return FALSE;
    const InternetScheme* scheme = nullptr;
    for (const InternetScheme& s : kInternetSchemes)
        if (SameLetters(url.substr(0, colon), s.name))
            scheme = &s;
    if (scheme == nullptr)
        return FALSE;
    std::string_view rest = url.substr(colon + 3);
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    const std::string_view object = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    // Credentials end at the last "@" of the authority.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
    {
        const std::string_view credentials = authority.substr(0, at);
        const size_t split = credentials.find(':');
        strUsername = CString(credentials.substr(0, split));
        if (split != std::string_view::npos)
            strPassword = CString(credentials.substr(split + 1));
        authority.remove_prefix(at + 1);
    }
    INTERNET_PORT port = scheme->port;
    const size_t portColon = authority.rfind(':');
    if (portColon != std::string_view::npos && authority.find(']') == std::string_view::npos)
    {
        const std::string_view digits = authority.substr(portColon + 1);
        uint32_t value = 0;
        if (digits.empty() || digits.size() > 5)
            return FALSE;
        for (char c : digits)
        {
            if (c < '0' || c > '9')
                return FALSE;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value == 0 || value > 65535)
            return FALSE;
        port = static_cast<INTERNET_PORT>(value);
        authority = authority.substr(0, portColon);
    }
    if (authority.empty() && scheme->service != AFX_INET_SERVICE_FILE)
        return FALSE;
    dwServiceType = scheme->service;
    strServer = CString(authority);
    strObject = CString(object);
    nPort = port;
    return TRUE;
}

BOOL AfxParseURL(LPCSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort)
{
    CString user, password;
    return AfxParseURLEx(pstrURL, dwServiceType, strServer, strObject, nPort, user, password);
}
