// URLs split into service, server, object, port and credentials; what the parser refuses.
#include "platform/mfc/Internet.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct UrlCase
{
    const char* url;
    BOOL ok;
    DWORD service;
    const char* server;
    const char* object;
    INTERNET_PORT port;
    const char* user;
    const char* password;
};

TEST(AfxParseUrl, SplitsEveryPartAndRefusesWhatIsNoUrl)
{
    const UrlCase cases[] = {
        {"ftp://ftp.example.org", TRUE, AFX_INET_SERVICE_FTP, "ftp.example.org", "/", 21, "", ""},
        {"FTP://me:secret@host:2121/in/box", TRUE, AFX_INET_SERVICE_FTP, "host", "/in/box", 2121, "me", "secret"},
        {"http://www.example.org/a?b=c", TRUE, AFX_INET_SERVICE_HTTP, "www.example.org", "/a?b=c", 80, "", ""},
        {" https://x/ ", TRUE, AFX_INET_SERVICE_HTTPS, "x", "/", 443, "", ""},
        {"ftp.example.org", FALSE, AFX_INET_SERVICE_UNK, "", "", 0, "", ""},
        {"ftp://", FALSE, AFX_INET_SERVICE_UNK, "", "", 0, "", ""},
        {"ftp://host:99999/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0, "", ""},
        {"ftp://host:2x/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0, "", ""},
        {"zz://host/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0, "", ""},
    };
    for (const UrlCase& c : cases)
    {
        DWORD service = 0;
        CString server = "old", object = "old", user = "old", password = "old";
        INTERNET_PORT port = 7;
        EXPECT_EQ(AfxParseURLEx(c.url, service, server, object, port, user, password), c.ok) << c.url;
        EXPECT_EQ(service, c.service) << c.url;
        EXPECT_STREQ(server, c.server) << c.url;
        EXPECT_STREQ(object, c.object) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_STREQ(user, c.user) << c.url;
        EXPECT_STREQ(password, c.password) << c.url;
    }
    // Retried with the service in front, as the FTP panel does.
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    CString url("ftp://");
    url += "ftp.example.org/pub";
    EXPECT_TRUE(AfxParseURL(url, service, server, object, port));
    EXPECT_STREQ(object, "/pub");
}
} // namespace
