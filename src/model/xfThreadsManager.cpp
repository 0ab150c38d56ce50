/*
 * Gives each worker's body a std::jthread and keeps the workers in an owning list, which drops
 * those whose ended flag is up and, at the end, stops and joins the rest one by one.
 */
#include "xfThreadsManager.h"

#include <utility>

xfWorkerThread::xfWorkerThread(std::function<void(std::stop_token)> body)
    : m_thread([this, body = std::move(body)](std::stop_token token) {
          if (body) {
              body(token);
          }
          // Stored last, even for an empty body: when Prune deletes a worker by this flag, the
          // join in its destructor has almost nothing to wait for.
          m_ended.store(true);
      }) {}

xfWorkerThread::~xfWorkerThread() {
    RequestStop();
    Join();
}

void xfWorkerThread::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

xfThreadsManager::~xfThreadsManager() {
    TerminateAll();
}

int xfThreadsManager::Add(std::unique_ptr<xfWorkerThread> thread) {
    Prune();
    if (thread) {
        m_threads.push_back(std::move(thread));
    }
    return GetCount();
}

void xfThreadsManager::Prune() {
    std::erase_if(m_threads, [](const std::unique_ptr<xfWorkerThread>& t) { return t->HasEnded(); });
}

void xfThreadsManager::TerminateAll() {
    while (!m_threads.empty()) {
        std::unique_ptr<xfWorkerThread> thread = std::move(m_threads.front());
        m_threads.erase(m_threads.begin());
        thread->RequestStop();
        thread->Join();
    }
}
