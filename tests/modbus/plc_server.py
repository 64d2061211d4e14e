#!/usr/bin/python3
"""A Modbus TCP server on 127.0.0.1 for the tests and the benchmark.

  plc_server.py [--mode MODE] [--port N] [--limit SECONDS] [--late MS]

Binds port N (by default a free one) on 127.0.0.1 and prints "PORT <n>"
on its first line.
MODE is "modbus" (pymodbus with holding registers and coils 0 to 999),
or a server that misbehaves on purpose: "silent" (accepts, never answers),
"short" (answers with a frame of the wrong length), "truncated" (promises
more bytes than it sends), "closing" (accepts and closes the connection at
once, as a PLC whose connection table is full). --late MS makes the "modbus" server answer each
request MS milliseconds late, as a PLC with a long cycle does.

Commands on stdin, one a line, each answered with "ok": "down" closes the
listening socket and every connection, "up" listens again on the same port
with the registers as they were. The server ends when stdin closes, and in
any case after --limit seconds. Started from a terminal, or with stdin
from /dev/null or a file, it takes no commands and runs until Ctrl-C or
the limit.
"""
import argparse
import asyncio
import logging
import os
import sys
import time

SIZE = 1000


def modbus_server(context, port):
    from pymodbus.server.async_io import ModbusTcpServer

    return ModbusTcpServer(context, address=("127.0.0.1", port), allow_reuse_address=True)


class ModbusSide:
    """pymodbus's own server, taken down and up again over one data store."""

    def __init__(self, late_ms=0):
        from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext

        class Block(ModbusSequentialDataBlock):
            # Every request reads or writes a block once: the delay holds the whole server, as a busy PLC would.
            def validate(self, address, count=1):
                if late_ms:
                    time.sleep(late_ms / 1000)
                return super().validate(address, count)

        unit = ModbusSlaveContext(
            hr=Block(0, [0] * SIZE),
            co=Block(0, [False] * SIZE),
            zero_mode=True,
        )
        self.context = ModbusServerContext(slaves=unit, single=True)
        self.server = None
        self.task = None
        self.port = 0

    async def up(self):
        self.server = modbus_server(self.context, self.port)
        self.task = asyncio.create_task(self.server.serve_forever())
        await self.server.serving
        self.port = self.server.server.sockets[0].getsockname()[1]

    async def down(self):
        for handler in list(self.server.active_connections.values()):
            handler.transport.close()
        await self.server.server_close()
        self.task.cancel()


class RawSide:
    """A server that speaks the frame header but not the protocol."""

    def __init__(self, mode):
        self.mode = mode
        self.server = None
        self.port = 0
        self.writers = []

    async def serve(self, reader, writer):
        if self.mode == "closing":
            writer.close()
            return
        self.writers.append(writer)
        try:
            while True:
                head = await reader.readexactly(7)
                length = int.from_bytes(head[4:6], "big")
                pdu = await reader.readexactly(length - 1)
                if self.mode == "silent":
                    continue
                if self.mode == "short":
                    reply = bytes([pdu[0], 0])
                    writer.write(head[0:4] + (len(reply) + 1).to_bytes(2, "big") + head[6:7] + reply)
                else:  # truncated
                    writer.write(head[0:4] + (200).to_bytes(2, "big") + head[6:7] + bytes([pdu[0], 2]))
                await writer.drain()
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        finally:
            writer.close()

    async def up(self):
        self.server = await asyncio.start_server(self.serve, "127.0.0.1", self.port, reuse_address=True)
        self.port = self.server.sockets[0].getsockname()[1]

    async def down(self):
        for w in self.writers:
            w.close()
        self.writers = []
        self.server.close()
        await self.server.wait_closed()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="modbus", choices=["modbus", "silent", "short", "truncated", "closing"])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--limit", type=float, default=60.0)
    parser.add_argument("--late", type=int, default=0)
    args = parser.parse_args()
    logging.disable(logging.CRITICAL)

    loop = asyncio.get_running_loop()
    # The hard limit: whatever the test does, the server does not outlive it.
    loop.call_later(args.limit, os._exit, 3)

    side = ModbusSide(args.late) if args.mode == "modbus" else RawSide(args.mode)
    side.port = args.port
    await side.up()
    print(f"PORT {side.port}", flush=True)

    lines = asyncio.Queue()
    pending = bytearray()

    def readable():
        chunk = os.read(sys.stdin.fileno(), 4096)
        if not chunk:
            lines.put_nowait(None)
            return
        pending.extend(chunk)
        while b"\n" in pending:
            line, _, rest = bytes(pending).partition(b"\n")
            pending[:] = rest
            lines.put_nowait(line.decode())

    if sys.stdin.isatty():
        await asyncio.Event().wait()
    try:
        loop.add_reader(sys.stdin.fileno(), readable)
    except PermissionError:
        # /dev/null or a file, as a script's background job has it: no commands.
        await asyncio.Event().wait()
    while True:
        line = await lines.get()
        if line is None:
            break
        command = line.strip()
        if command == "down":
            await side.down()
        elif command == "up":
            await side.up()
        elif not command:
            continue
        else:
            print("unknown", flush=True)
            continue
        print("ok", flush=True)
    os._exit(0)


if __name__ == "__main__":
    asyncio.run(main())
