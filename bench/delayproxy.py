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
import socket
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


def quick_ack(sock):
    """Acknowledges at once what arrives: a kernel that waits up to 40 ms for an answer to carry
    the acknowledgement would hold back a sender's next small write (Nagle's rule), which the
    delay here would turn into a stall no network adds."""
    if sock is not None and hasattr(socket, "TCP_QUICKACK"):
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)


async def pump(reader, writer, delay, on_data, source):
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
            quick_ack(source)
            data = await reader.read(65536)
            if not data:
                break
            quick_ack(source)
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
        client = client_writer.get_extra_info("socket")
        server = server_writer.get_extra_info("socket")
        for sock in (client, server):
            if sock is not None:
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        state = {"last": "server"}

        def from_client():
            if state["last"] != "client":
                counter.add()
            state["last"] = "client"

        def from_server():
            state["last"] = "server"

        await asyncio.gather(pump(client_reader, server_writer, delay, from_client, client),
                             pump(server_reader, client_writer, delay, from_server, server))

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
