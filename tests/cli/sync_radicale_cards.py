"""What the round with Radicale looks at, one card a line as "name|telephone|notes".

  sync_radicale_cards.py wait URL [PID]     until the server answers (at most 60 s,
                                            and only while process PID runs)
  sync_radicale_cards.py addressbook URL    makes the address book (MKCOL)
  sync_radicale_cards.py put URL FILE       stores a vCard as a phone would (PUT)
  sync_radicale_cards.py upload URL VDIR    makes the address book URL out of the .vcf
                                            files of VDIR without a folded line in one
                                            PUT, as Radicale's web page uploads a file;
                                            refused if URL exists
  sync_radicale_cards.py server URL         the cards of the address book, listed
                                            through CardDAV (REPORT addressbook-query)
  sync_radicale_cards.py raw URL            their vCards as the server gives them
  sync_radicale_cards.py list URL           lists the address book as vdirsyncer does
                                            (PROPFIND, Depth 1, the etags); prints the
                                            number of cards and the seconds it took
  sync_radicale_cards.py dbs FILE           the cards of a HXCARD.DBS
  sync_radicale_cards.py delete URL         deletes a vCard as a phone would
  sync_radicale_cards.py dbs-edit FILE OLD NEW   replaces the first OLD in the text of a
                                            HXCARD.DBS by NEW (an edit there)

The user is "card"; the password is read from the file that CARDDAV_PASSWORD_FILE names.
"""
import base64
import os
import sys
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

import vobject


# A deadline for the server that never answers: a loaded machine (the tests
# run side by side, some under sanitizers) can keep Radicale's answer seconds.
ANSWER_SECONDS = 60


def request(method, url, body=None, headers=None, timeout=ANSWER_SECONDS):
    with open(os.environ["CARDDAV_PASSWORD_FILE"], encoding="utf-8") as f:
        password = f.read().strip()
    token = base64.b64encode(("card:" + password).encode()).decode()
    req = urllib.request.Request(url, data=body, method=method)
    req.add_header("Authorization", "Basic " + token)
    for k, v in (headers or {}).items():
        req.add_header(k, v)
    with urllib.request.urlopen(req, timeout=timeout) as answer:
        return answer.read()


def vcards(url):
    query = (b'<?xml version="1.0" encoding="utf-8"?>'
             b'<C:addressbook-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">'
             b'<D:prop><D:getetag/><C:address-data/></D:prop></C:addressbook-query>')
    answer = request("REPORT", url, query, {"Depth": "1", "Content-Type": "application/xml; charset=utf-8"})
    found = []
    for data in ET.fromstring(answer).iter("{urn:ietf:params:xml:ns:carddav}address-data"):
        if data.text:
            found.append(data.text)
    return found


def line(name, telephone, notes):
    return "|".join([name, telephone, notes.replace("\r\n", "\n").rstrip("\n").replace("\n", "\\n")])


def server_lines(url):
    lines = []
    for text in vcards(url):
        card = vobject.readOne(text)
        tels = [t for t in card.contents.get("tel", [])
                if "fax" not in [x.lower() for x in t.params.get("TYPE", [])]]
        notes = "\n".join(n.value for n in card.contents.get("note", []))
        lines.append(line(card.fn.value if hasattr(card, "fn") else "", tels[0].value if tels else "", notes))
    return sorted(lines)


def dbs_lines(path):
    text = open(path, "rb").read().decode("gb18030")
    values = text.split('"')[1::2]
    lines = []
    for i in range(0, len(values) - 10, 11):
        v = values[i:i + 11]
        # File order: name, company, address 1-3, e-mail, fax, telephone, notes 1-3.
        lines.append(line(v[0], v[7], "\n".join(v[8:11])))
    return sorted(lines)


def main():
    what, target = sys.argv[1], sys.argv[2]
    if what == "wait":
        server = int(sys.argv[3]) if len(sys.argv) > 3 else 0
        deadline = time.monotonic() + ANSWER_SECONDS
        while time.monotonic() < deadline:
            if server:
                try:
                    os.kill(server, 0)
                except ProcessLookupError:
                    return 1  # the server ended (its port was taken, say)
            try:
                request("PROPFIND", target, None, {"Depth": "0"},
                        timeout=max(1, deadline - time.monotonic()))
                return 0
            except urllib.error.HTTPError:
                return 0  # it answers
            except (urllib.error.URLError, ConnectionError, TimeoutError):
                time.sleep(0.1)
        return 1
    if what == "addressbook":
        body = (b'<?xml version="1.0" encoding="utf-8"?><D:mkcol xmlns:D="DAV:" '
                b'xmlns:C="urn:ietf:params:xml:ns:carddav"><D:set><D:prop><D:resourcetype><D:collection/>'
                b'<C:addressbook/></D:resourcetype></D:prop></D:set></D:mkcol>')
        request("MKCOL", target, body, {"Content-Type": "application/xml; charset=utf-8"})
    elif what == "put":
        request("PUT", target, open(sys.argv[3], "rb").read(), {"Content-Type": "text/vcard; charset=utf-8"})
    elif what == "upload":
        vdir = sys.argv[3]
        # Radicale stores an uploaded card unfolded, and vdirsyncer compares
        # the lines as they are: a card with a folded line would differ on the
        # two sides, so vdirsyncer's first sync sends those one by one.
        cards = [open(os.path.join(vdir, name), "rb").read() for name in sorted(os.listdir(vdir))
                 if name.endswith(".vcf")]
        book = b"".join(card.rstrip(b"\r\n") + b"\r\n" for card in cards
                        if b"\n " not in card and b"\n\t" not in card)
        # The server parses and stores every card before it answers: 10,000
        # cards (3 MB) took 48 s on a busy disk.
        request("PUT", target, book, {"Content-Type": "text/vcard; charset=utf-8", "If-None-Match": "*"},
                timeout=ANSWER_SECONDS + len(book) // 20000)
    elif what == "server":
        print("\n".join(server_lines(target)))
    elif what == "list":
        body = (b'<?xml version="1.0" encoding="utf-8"?><D:propfind xmlns:D="DAV:"><D:prop>'
                b'<D:resourcetype/><D:getcontenttype/><D:getetag/></D:prop></D:propfind>')
        start = time.monotonic()
        answer = request("PROPFIND", target, body, {"Depth": "1", "Content-Type": "application/xml; charset=utf-8"},
                         timeout=600)
        seconds = time.monotonic() - start
        count = sum(1 for _ in ET.fromstring(answer).iter("{DAV:}getetag"))
        print("%d %.2f" % (count, seconds))
    elif what == "raw":
        print("\n".join(vcards(target)))
    elif what == "dbs":
        print("\n".join(dbs_lines(target)))
    elif what == "delete":
        request("DELETE", target)
    elif what == "dbs-edit":
        text = open(target, "rb").read().decode("gb18030")
        if sys.argv[3] not in text:
            print("not in %s: %s" % (target, sys.argv[3]), file=sys.stderr)
            return 1
        open(target, "wb").write(text.replace(sys.argv[3], sys.argv[4], 1).encode("gb18030"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
