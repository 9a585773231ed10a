"""A TCP relay on 127.0.0.1 that adds a fixed delay each way.

Every chunk read from one side is written to the other side DELAY later, in
the order read, so a connection behaves like a link with a round trip of twice
the delay (and unlimited bandwidth). Bytes pass untouched: TLS runs end to end,
and a certificate for 127.0.0.1 still verifies through it. Only data is
delayed: the kernel completes TCP's own handshake with the relay at once, so a
new connection pays the round trips of TLS and of its requests, not TCP's.

    python3 bench/relay.py --target 127.0.0.1:PORT --delay-ms 25

prints "port=N" (the relay's own port) on standard output once it listens,
and runs until SIGTERM or SIGINT ends it. Not a test: a tool of bench/fleet.
"""
import argparse
import asyncio
import signal


async def pump(reader, writer, delay):
    """Copies reader to writer, each chunk `delay` seconds after it was read."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def read():
        while True:
            data = await reader.read(65536)
            queue.put_nowait((loop.time() + delay, data))
            if not data:
                return

    async def write():
        while True:
            due, data = await queue.get()
            await asyncio.sleep(max(0.0, due - loop.time()))
            if not data:
                if writer.can_write_eof():
                    writer.write_eof()
                return
            writer.write(data)
            await writer.drain()

    try:
        await asyncio.gather(read(), write())
    except (ConnectionError, OSError):
        pass


async def relay(client_reader, client_writer, host, port, delay):
    try:
        server_reader, server_writer = await asyncio.open_connection(host, port)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(pump(client_reader, server_writer, delay), pump(server_reader, client_writer, delay))
    for w in (client_writer, server_writer):
        w.close()


async def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--target", required=True, help="HOST:PORT to relay to")
    parser.add_argument("--delay-ms", type=float, default=25.0, help="delay each way in milliseconds (default 25)")
    parser.add_argument("--port", type=int, default=0, help="port to listen on at 127.0.0.1 (default: a free one)")
    args = parser.parse_args()
    host, _, port = args.target.rpartition(":")
    delay = args.delay_ms / 1000.0

    server = await asyncio.start_server(
        lambda r, w: relay(r, w, host, int(port), delay), "127.0.0.1", args.port)
    print(f"port={server.sockets[0].getsockname()[1]}", flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    # Nothing to flush or tidy: either signal just ends the process.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    asyncio.run(main())
