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


# The connections being relayed. The loop itself keeps only weak references
# to tasks; one whose sockets were closed could be collected while pending.
LIVE = set()


async def pump(reader, writer, delay, reader_writer):
    """Copies reader to writer, each chunk `delay` seconds after it was read.

    `reader_writer` is the writer of the reading side: when either side fails,
    both are closed, which ends the pump the other way too.
    """
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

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

    def hang_up():
        writer.close()
        reader_writer.close()  # the reading below then sees the end

    sending = asyncio.create_task(write())
    sending.add_done_callback(lambda t: t.cancelled() or t.exception() is None or hang_up())
    LIVE.add(sending)
    try:
        while True:
            data = await reader.read(65536)
            queue.put_nowait((loop.time() + delay, data))
            if not data:
                break
        await sending
    except (ConnectionError, OSError):
        hang_up()
    finally:
        sending.cancel()
        LIVE.discard(sending)


async def relay(client_reader, client_writer, host, port, delay):
    LIVE.add(asyncio.current_task())
    server_writer = None
    try:
        server_reader, server_writer = await asyncio.open_connection(host, port)
        await asyncio.gather(pump(client_reader, server_writer, delay, client_writer),
                             pump(server_reader, client_writer, delay, server_writer))
    except OSError:
        pass
    finally:
        for w in (client_writer, server_writer):
            if w is not None:
                w.close()
        LIVE.discard(asyncio.current_task())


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
