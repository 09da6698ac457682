/*
 * Answers HTTP requests on a loopback port with a reply chosen by the bearer token alone, so a
 * test picks the network's behaviour by picking a token. The constructor starts a libmicrohttpd
 * daemon and the destructor stops it. The daemon's threads call OnRequest, which checks the route,
 * then the header, then the token, and sends its reply through Answer. Those threads share the
 * request counter, which is atomic, and the delay, which is fixed at construction. Check Running
 * before using BaseUrl, because a failed start leaves the port at 0.
 */
#pragma once
// A social network's Graph-like API on a loopback port, for the server's social sign-in: GET
// /me?fields=id with "Authorization: Bearer good-<id>" answers {"id":"<id>"}; "slow-..." answers
// after `slowMs`; "broken" gets a 500, "garbled" a 200 that is not JSON; any other token a 401.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace apitest {

class GraphStandIn {
 public:
  // Port 0 lets the system pick a free port, which is then read back from the daemon. With a
  // thread per connection, a slow answer holds up its own connection and no other.
  explicit GraphStandIn(int slowMs = 3000) : slowMs_(slowMs) {
    daemon_ =
        MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_AUTO, 0, nullptr,
                         nullptr, &GraphStandIn::OnRequest, this, MHD_OPTION_SOCK_ADDR, Loopback(), MHD_OPTION_END);
    if (!daemon_) return;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : 0;
  }
  ~GraphStandIn() {
    if (daemon_) MHD_stop_daemon(daemon_);
  }
  GraphStandIn(const GraphStandIn&) = delete;
  GraphStandIn& operator=(const GraphStandIn&) = delete;

  bool Running() const { return daemon_ && port_ > 0; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Asked() const { return asked_.load(); }

 private:
  // Static, so the address outlives the call that returns its pointer. The port stays 0 from the
  // zeroed struct.
  static sockaddr* Loopback() {
    static sockaddr_in addr = [] {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      return a;
    }();
    return reinterpret_cast<sockaddr*>(&addr);
  }

  static MHD_Result Answer(MHD_Connection* connection, unsigned status, const std::string& body) {
    // The body is often a temporary string, so the library must take its own copy before this
    // function returns.
    MHD_Response* r =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(r, "Content-Type", "application/json");
    MHD_Result result = MHD_queue_response(connection, status, r);
    // Drops this function's reference; a queued response is kept by the library until it is sent.
    MHD_destroy_response(r);
    return result;
  }

  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                              const char*, size_t*, void**) {
    auto* self = static_cast<GraphStandIn*>(cls);
    // Counted before any check, so requests answered with 404 or 400 count too.
    ++self->asked_;
    const char* fields = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "fields");
    if (std::strcmp(method, "GET") != 0 || std::string_view(url) != "/me" || !fields ||
        std::string_view(fields) != "id")
      return Answer(connection, 404, R"({"error":"no such edge"})");
    const char* header = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Authorization");
    std::string_view auth = header ? header : "";
    constexpr std::string_view kBearer = "Bearer ";
    if (!auth.starts_with(kBearer)) return Answer(connection, 400, R"({"error":"no token"})");
    std::string_view token = auth.substr(kBearer.size());
    if (token.starts_with("slow-")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(self->slowMs_));
      // The rest of the token picks the answer after the delay: "slow-good-1" becomes "good-1" and
      // gives the id "1".
      token.remove_prefix(5);
    }
    if (token == "broken") return Answer(connection, 500, R"({"error":"down"})");
    if (token == "garbled") return Answer(connection, 200, "<html>");
    if (token.starts_with("good-"))
      return Answer(connection, 200, R"({"id":")" + std::string(token.substr(5)) + R"(","name":"A Player"})");
    return Answer(connection, 401, R"({"error":{"message":"Invalid OAuth access token."}})");
  }

  int slowMs_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
  std::atomic<int> asked_{0};
};

}  // namespace apitest
