#pragma once
// The Modbus server of a test or a benchmark: plc_server.py run by Debian's
// Python on 127.0.0.1 on a free port, driven through its stdin, stopped by
// its process id. Every wait is bounded.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace kw::testing {

#ifndef KW_PLC_SERVER_SCRIPT
#error "KW_PLC_SERVER_SCRIPT names plc_server.py"
#endif

class ServerProcess {
 public:
  // mode: "modbus", "silent", "short" or "truncated". The server ends by
  // itself after limitSeconds whatever happens here.
  // lateMs: every answer of the "modbus" server comes that late.
  explicit ServerProcess(const std::string& mode = "modbus", int limitSeconds = 60, int lateMs = 0) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::string limit = std::to_string(limitSeconds), late = std::to_string(lateMs);
      execl("/usr/bin/python3", "python3", KW_PLC_SERVER_SCRIPT, "--mode", mode.c_str(), "--limit", limit.c_str(),
            "--late", late.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toServer_ = in[1];
    fromServer_ = out[0];
    std::string first = line(10000);
    if (first.rfind("PORT ", 0) != 0) {
      stop();
      throw std::runtime_error("the Modbus server did not start: '" + first + "'");
    }
    port_ = std::stoi(first.substr(5));
  }
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  // Closes the listening socket and every connection; the registers stay.
  void down() { command("down"); }
  // Listens again on the same port.
  void up() { command("up"); }

  void stop() {
    if (pid_ <= 0) return;
    if (toServer_ >= 0) close(toServer_);
    toServer_ = -1;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
      if (i == 99) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    if (fromServer_ >= 0) close(fromServer_);
    fromServer_ = -1;
  }

 private:
  void command(const std::string& c) {
    std::string text = c + "\n";
    if (write(toServer_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      throw std::runtime_error("the Modbus server does not listen to its commands");
    if (std::string reply = line(5000); reply != "ok") throw std::runtime_error(c + ": '" + reply + "'");
  }

  // One line of the server's output, waiting at most timeoutMs in all.
  std::string line(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "(no answer)";
      pollfd p{fromServer_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[256];
      ssize_t n = read(fromServer_, chunk, sizeof chunk);
      if (n <= 0) return "(ended)";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int toServer_ = -1, fromServer_ = -1;
  int port_ = 0;
  std::string buffer_;
};

}  // namespace kw::testing
