#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that delays every chunk by a fixed time in each direction and counts
request/response exchanges, for measuring the SQL Server path as over a slower network (this
kernel has no netem).

  delayproxy.py --target PORT --delay-ms D --count FILE

Prints "LISTENING <port>" once it accepts connections. An exchange begins each time the client
sends after the server last sent (or first sends): the count of them so far, over all
connections, is written to FILE after every one. Ends when standard input closes.
"""

import argparse
import asyncio
import os
import sys
import threading


class Counter:
    def __init__(self, path):
        self.path, self.exchanges = path, 0

    def add(self):
        self.exchanges += 1
        temporary = self.path + ".new"
        with open(temporary, "w", encoding="utf-8") as file:
            file.write("%d\n" % self.exchanges)
        os.replace(temporary, self.path)


async def pump(reader, writer, delay, on_data):
    """Copies one direction, each chunk sent delay seconds after it arrived, in order."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def send():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        writer.close()

    sender = asyncio.create_task(send())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            on_data()
            await queue.put((loop.time() + delay, data))
    except ConnectionError:
        pass
    await queue.put((loop.time() + delay, None))
    try:
        await sender
    except ConnectionError:
        pass


async def serve(options):
    counter = Counter(options.count)
    counter.exchanges = -1
    counter.add()
    delay = options.delay_ms / 1000.0

    async def handle(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", options.target)
        for stream in (client_writer, server_writer):
            sock = stream.get_extra_info("socket")
            if sock is not None:
                import socket
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        state = {"last": "server"}

        def from_client():
            if state["last"] != "client":
                counter.add()
            state["last"] = "client"

        def from_server():
            state["last"] = "server"

        await asyncio.gather(pump(client_reader, server_writer, delay, from_client),
                             pump(server_reader, client_writer, delay, from_server))

    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print("LISTENING %d" % server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--target", type=int, required=True, help="the server's port on 127.0.0.1")
    parser.add_argument("--delay-ms", type=float, default=0.0, help="one-way delay")
    parser.add_argument("--count", required=True, help="file the exchange count is written to")
    options = parser.parse_args()
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    asyncio.run(serve(options))


if __name__ == "__main__":
    main()
