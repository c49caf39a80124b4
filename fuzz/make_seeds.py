#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz corpus (run from fuzz/; files the
fuzzers found are kept beside them under their own names)."""
import os
import struct


def head(major, n):
    if n < 24:
        return bytes([major << 5 | n])
    if n < 256:
        return bytes([major << 5 | 24, n])
    if n < 65536:
        return bytes([major << 5 | 25]) + struct.pack('>H', n)
    return bytes([major << 5 | 26]) + struct.pack('>I', n)


def cbor(v):
    if v is None:
        return b'\xf6'
    if v is True:
        return b'\xf5'
    if v is False:
        return b'\xf4'
    if isinstance(v, int):
        return head(0, v) if v >= 0 else head(1, -1 - v)
    if isinstance(v, str):
        b = v.encode('utf-8')
        return head(3, len(b)) + b
    if isinstance(v, list):
        return head(4, len(v)) + b''.join(cbor(x) for x in v)
    if isinstance(v, dict):
        return head(5, len(v)) + b''.join(cbor(k) + cbor(x) for k, x in v.items())
    raise TypeError(v)


def frame(body):
    return struct.pack('>I', len(body)) + body


HELLO = {'op': 'hello', 'version': 1, 'namespace': 'KORVEX'}
REQUESTS = {
    'hello': HELLO,
    'new_windows': {'op': 'new', 'class': 'KX.Windows'},
    'open_person': {'op': 'open', 'class': 'KX.ParPersEdv', 'id': '1||DEM'},
    'query_connstrg': {'op': 'query', 'class': 'KX.KassaSW', 'query': 'ConnStrg'},
    'execute': {'op': 'execute', 'handle': 1, 'params': [0, '']},
    'next': {'op': 'next', 'handle': 1},
    'column': {'op': 'column', 'handle': 1, 'column': 2},
    'get': {'op': 'get', 'handle': 1, 'name': 'PNAME'},
    'set': {'op': 'set', 'handle': 1, 'name': 'PNAME', 'value': 'x'},
    'call_xecute': {'op': 'call', 'handle': 1, 'method': 'Xecute', 'args': ['D ^%XTT']},
    'save': {'op': 'save', 'handle': 1},
    'close': {'op': 'close', 'handle': 1},
    'missing_key': {'op': 'get', 'handle': 1},
    'wrong_type': {'op': 'next', 'handle': 'eins'},
    'unknown_op': {'op': 'hallo'},
    'extra_keys': {'op': 'next', 'handle': 1, 'x': [None, True, False, -5]},
}
XECUTE = [
    'S FIRMA=1,FIL=0,PERSONAL="DEM"',
    'D ^%XTT',
    'S P0=$P(^FA(0),"`",2) W P0',
    'D GETARF^KXCLSU("Schraube","","","","","J","")',
    'D GETARF^KXCLSU("a""b","1","2","3","4","","")',
    'D GETARN^KXCLSU',
    'd HGRP^KXCLSU',
    'd UGRP^KXCLSU(12)',
    'd ABTNR^KXCLSU',
    'S P0=$$ASCIANSI^%UML($P($G(^B(FIRMA,"L",100,1)),%,2)) W:$F($ZV,"MSM") P0',
    'K ^FA',
]


def call(handle, method, args):
    return {'op': 'call', 'handle': handle, 'method': method, 'args': args}


SESSIONS = {
    # even first byte: the target sends the hello itself
    'article_search': [
        {'op': 'new', 'class': 'KX.Windows'},
        call(1, 'Xecute', ['S FIRMA=1,FIL=0,PERSONAL="DEM"']),
        call(1, 'Xecute', ['D GETARF^KXCLSU("","","","","","","")']),
        call(1, 'Xecute', ['D GETARN^KXCLSU']),
        call(1, 'Xecute', ['d HGRP^KXCLSU']),
    ],
    'filter_save': [
        {'op': 'new', 'class': 'Filter.Auswahl'},
        call(1, 'ArtPosLesen', ['1', '1', '']),
        call(1, 'speichern', ['1', '5', 'A', '100001']),
        call(1, 'loeschen', ['1', '5', 'A', '1', '100001']),
        call(1, 'GetBezeich', ['1', 'A', '100001']),
        call(1, 'speichern', ['1', "' OR '1'='1", 'A', '100001']),
    ],
    'filter_manage': [
        {'op': 'new', 'class': 'Filter.Auswahl'},
        call(1, 'NaechsteNummer', ['1', 'A']),
        call(1, 'anlegen', ['1', '90', 'A', 'NEU']),
        call(1, 'Stand', ['1', '90', 'A']),
        call(1, 'aendern', ['1', '90', 'A', 1, '', '100001\u00ff0100002\u00ff100003']),
        call(1, 'aendern', ['1', '90', 'A', '1', '100002', '100004']),
        call(1, 'aendern', ['1', '90', 'A', None, '\u00ff', 'x\u00ff-1']),
        call(1, 'Vorhanden', ['1', '90', 'A', '0100001\u00ff5\u00ff100003']),
        call(1, 'umbenennen', ['1', '90', 'A', 'GR]N']),
        call(1, 'kopieren', ['1', '90', 'A', '91', 'KOPIE']),
        call(1, 'kopieren', ['1', '90', 'A', '091', 'KOPIE']),
        call(1, 'entfernen', ['1', '91', 'A']),
        {'op': 'query', 'class': 'Filter.Auswahl', 'query': 'Verlauf'},
        {'op': 'execute', 'handle': 2, 'params': ['1', '90', 'A', '']},
        {'op': 'rows', 'handle': 2, 'max': 100},
        {'op': 'execute', 'handle': 2, 'params': ['1', '91', 'A', '0100001']},
        {'op': 'next', 'handle': 2},
        {'op': 'column', 'handle': 2, 'column': 4},
        call(1, 'entfernen', ['1', '90', 'A']),
    ],
    'queries': [
        {'op': 'query', 'class': 'Filter.Auswahl', 'query': 'ArtBezeich'},
        {'op': 'execute', 'handle': 1, 'params': ['1']},
        {'op': 'next', 'handle': 1},
        {'op': 'column', 'handle': 1, 'column': 3},
        {'op': 'query', 'class': 'KX.Windows', 'query': 'KkrSuche'},
        {'op': 'execute', 'handle': 2, 'params': ['1', 'K', 'a', '']},
        {'op': 'next', 'handle': 2},
        {'op': 'close', 'handle': 1},
        {'op': 'column', 'handle': 1, 'column': 1},
    ],
    'objects': [
        {'op': 'open', 'class': 'KX.ParPersEdv', 'id': '1||DEM'},
        {'op': 'get', 'handle': 1, 'name': 'PNAME'},
        {'op': 'set', 'handle': 1, 'name': 'PNAME', 'value': 'Neu'},
        {'op': 'new', 'class': 'KX.KassaSW'},
        {'op': 'save', 'handle': 2},
    ],
}


def write(folder, name, data):
    os.makedirs(os.path.join('corpus', folder), exist_ok=True)
    with open(os.path.join('corpus', folder, 'seed_' + name), 'wb') as f:
        f.write(data)


for name, req in REQUESTS.items():
    body = cbor(req)
    write('request', name, body)
    write('frame', name, bytes([7]) + frame(body) + frame(cbor(HELLO)))
write('request', 'trailing', cbor(HELLO) + b'x')
write('request', 'array', cbor([1, 2]))
write('frame', 'huge_header', bytes([3]) + b'\xff\xff\xff\xff')
write('frame', 'http', bytes([1]) + b'GET / HTTP/1.1\r\n\r\n')
for i, line in enumerate(XECUTE):
    write('xecute', '%02d' % i, line.encode('utf-8'))
for name, reqs in SESSIONS.items():
    write('session', name, b'\x00' + b''.join(frame(cbor(r)) for r in reqs))
write('session', 'own_hello', b'\x01' + frame(cbor(HELLO)) + frame(cbor({'op': 'new', 'class': 'KX.Windows'})))
write('session', 'partial_frame', b'\x00' + frame(cbor({'op': 'new', 'class': 'KX.Windows'}))[:7])
write('session', 'garbage', b'\x00' + b'\x00\x00\x00\x03\xff\xfe\xfd')
