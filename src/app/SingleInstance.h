// The single-instance block of the main program: the first instance of a user listens on a
// local socket named after the user and the program's settings folder; a later start with files
// hands them over (absolute paths) and ends, unless /L asks for its own window. Only a process
// of the same user is listened to.
// Thread: the user-interface thread (the listener is served by the event loop).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace halmora::app
{
class SingleInstance
{
public:
    // key: what tells instances apart (the settings folder); onFiles: called on the event loop
    // with the files a later start handed over.
    SingleInstance(std::string key, std::function<void(std::vector<std::string>)> onFiles);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Starts listening; false when another instance already listens (or no socket can be made).
    bool Listen();
    bool Listening() const { return m_listenFd >= 0; }

    // Hands files to the instance that listens under key; false when none answers.
    static bool HandOver(const std::string& key, const std::vector<std::string>& files);

private:
    void Accept();
    std::string m_key;
    std::function<void(std::vector<std::string>)> m_onFiles;
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
} // namespace halmora::app
