/* The floor for one lookup: the least a client can do for it, written
 * straight on OpenSSL. It connects, checks the server's chain against one CA
 * file and its address, sends one GET with the token and reads the answer to
 * its end; it parses nothing and prints nothing. Usage:
 *   floor HOST PORT PATH CAFILE TOKEN */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  struct sockaddr_in addr = {.sin_family = AF_INET, .sin_port = htons((unsigned short)atoi(argv[2]))};
  if (inet_pton(AF_INET, argv[1], &addr.sin_addr) != 1) return 2;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0 || connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) return 1;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx || SSL_CTX_load_verify_locations(ctx, argv[4], NULL) != 1) return 1;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, NULL);
  SSL* ssl = SSL_new(ctx);
  X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), argv[1]);
  SSL_set_fd(ssl, fd);
  if (SSL_connect(ssl) != 1) {
    ERR_print_errors_fp(stderr);
    return 1;
  }
  char request[4096];
  int n = snprintf(request, sizeof request,
                   "GET %s HTTP/1.1\r\nHost: %s:%s\r\nAccept: application/vnd.api+json\r\nX-Auth-Token: %s\r\n"
                   "Connection: close\r\n\r\n",
                   argv[3], argv[1], argv[2], argv[5]);
  if (n <= 0 || (size_t)n >= sizeof request || SSL_write(ssl, request, n) != n) return 1;
  char buf[16384];
  long total = 0;
  int ok = 0;
  for (int got; (got = SSL_read(ssl, buf, sizeof buf)) > 0; total += got)
    if (total == 0) ok = got >= 12 && strncmp(buf, "HTTP/1.1 200", 12) == 0;
  if (!ok) return 1;
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  close(fd);
  return 0;
}
