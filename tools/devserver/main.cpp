// mirevox-devserver: the local stand-in service as a program. It prints its base URL, then the
// speech service's WebSocket URL, and serves until interrupted. The sign-in password comes from MIREVOX_DEVSERVER_PASSWORD (e-mail sign-in is
// refused without it); MIREVOX_DEVSERVER_EMAIL and MIREVOX_DEVSERVER_PORT are optional.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/devserver/devserver.h"
#include "tools/devserver/speech_service.h"

int main() {
    mirevox::devserver::Options options;
    if (const char* p = std::getenv("MIREVOX_DEVSERVER_PASSWORD")) options.password = p;
    if (const char* e = std::getenv("MIREVOX_DEVSERVER_EMAIL")) options.email = e;
    if (const char* port = std::getenv("MIREVOX_DEVSERVER_PORT")) options.port = static_cast<std::uint16_t>(std::atoi(port));

    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);  // before the server thread starts

    mirevox::devserver::Server server(options);
    if (auto started = server.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }
    // The speech service on a port of its own, announced on the second line.
    mirevox::devserver::SpeechServer speech;
    if (auto started = speech.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }
    std::printf("%s\n%s\n", server.url().c_str(), speech.url().c_str());
    if (options.password.empty()) std::fprintf(stderr, "MIREVOX_DEVSERVER_PASSWORD is not set: e-mail sign-in is refused\n");
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop_signals, &received);
    speech.stop();
    server.stop();
    return 0;
}
