#!/usr/bin/env python3
"""Writes the seed corpora (corpus/<target>/) and the reproducers
(reproducers/<target>/) of the fuzz targets. The files are committed; run
this again after changing an input here, then review the diff (an input
dropped here must be deleted by hand)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ID = "3f0c6a4e-5b9d-4c1e-8a7f-2d6b9e0c1a55"

PROFILE = {
    "dsn": "https://appliances.example.com/alpha",
    "admintoken": "ADMIN-TOKEN",
    "superadmintoken": "SUPERADMIN-TOKEN",
    "mfrtoken": "MANUFACTURER-TOKEN",
}

corpus = {}
reproducers = {}


def add(table, target, name, data):
    if isinstance(data, str):
        data = data.encode()
    table.setdefault(target, {})[name] = data


def seed(target, name, data):
    add(corpus, target, name, data)


def repro(target, name, data):
    add(reproducers, target, name, data)


# ---- configuration files -------------------------------------------------
seed("config_json", "profile.json", """{
  "development": {
    "dsn": "https://appliances.example.com/alpha",
    "admintoken": "ADMIN-TOKEN",
    "superadmintoken": "SUPERADMIN-TOKEN",
    "mfrtoken": "MANUFACTURER-TOKEN"
  }
}
""")
seed("config_json", "mixed_values.json",
     '{"Development":{"DSN":"https://h/a","port":8443,"ratio":1.5e3,"on":true,"off":null,'
     '"list":[1,"two",[3,4],{"dropped":1}],"nested":{"Deep":{"deeper":"x"}}},"staging":"text"}')
seed("config_json", "escapes.json", '{"a\\u00e9":"\\ud83d\\ude00\\n\\t\\u001b[31m"}')
seed("config_json", "empty.json", "{}")

seed("config_toml", "profile.toml", """[development]
dsn = "https://appliances.example.com/alpha"
admintoken = "ADMIN-TOKEN"
superadmintoken = "SUPERADMIN-TOKEN"
mfrtoken = "MANUFACTURER-TOKEN"
""")
seed("config_toml", "types.toml", """# comment
title = 'literal'
[Development]
port = 8443
ratio = 1.5
on = true
when = 1979-05-27T07:32:00Z
list = [1, "two", [3, 4]]
inline = { a = 1, B = "b" }
multi = \"\"\"
line one
line two\"\"\"
[[servers]]
name = "a"
[[servers]]
name = "b"
[a.b.c]
d = "e"
""")
seed("config_toml", "escapes.toml", 'k = "\\u00e9\\U0001F600\\t\\n"\n')
repro("config_toml", "lone_e_acute.toml", b"\xc3\xa9")
repro("config_toml", "bytes_ef_bb_bb.toml", b"\xef\xbb\xbb")
repro("config_toml", "open_table_header_newline.toml", b"[\n")

seed("config_yaml", "profile.yaml", """development:
  dsn: https://appliances.example.com/alpha
  admintoken: ADMIN-TOKEN
  superadmintoken: SUPERADMIN-TOKEN
  mfrtoken: MANUFACTURER-TOKEN
""")
seed("config_yaml", "features.yaml", """%YAML 1.2
---
base: &base
  dsn: https://h/a
  Port: 8443
Development:
  <<: *base
  list: [1, two, [3, 4]]
  block:
    - a
    - b
  folded: >
    one
    two
  literal: |
    x
    y
  quoted: "\\u00e9\\t"
  'single': 'it''s'
  empty: ~
? complex
: value
...
--- second: document
""")
seed("config_yaml", "flow.yaml", "{development: {dsn: 'https://h/a', admintoken: t}}\n")

seed("config_properties", "profile.properties", """development.dsn=https://appliances.example.com/alpha
development.admintoken=ADMIN-TOKEN
development.superadmintoken=SUPERADMIN-TOKEN
development.mfrtoken=MANUFACTURER-TOKEN
""")
seed("config_properties", "syntax.properties", """# comment
! also a comment
Development.DSN : https://h/a
development.port 8443
  key\\ with\\ spaces = value
continued = one \\
            two \\\\
escapes = \\t\\n\\r\\f\\u00e9\\ud83d\\ude00\\x
a.b.c.d=deep
empty=
""")

seed("config_hcl", "profile.hcl", """development {
  dsn             = "https://appliances.example.com/alpha"
  admintoken      = "ADMIN-TOKEN"
  superadmintoken = "SUPERADMIN-TOKEN"
  mfrtoken        = "MANUFACTURER-TOKEN"
}
""")
seed("config_hcl", "syntax.hcl", """# hash
// slashes
/* block */
Development "label" "two" {
  port = 8443, ratio = 1.5
  on = true
  off = null
  list = [1, "two", [3, 4], { dropped = 1 }]
  "quoted key" = "\\u00e9\\U0001F600\\t\\n\\"\\\\"
  text = <<EOF
heredoc
EOF
  indented = <<-EOT
    trimmed
    EOT
  nested { deeper = "x" }
}
development { merged = "yes" }
""")

# ---- wire JSON and documents ---------------------------------------------
APPLIANCE = '{"data":{"attributes":{"created":"2026-01-02T03:04:05Z","status":"enabled"},"id":"%s","type":"appliance"}}' % ID
WITH_TOKEN = ('{"data":{"attributes":{"auth_token":"new-token","created":"2026-01-02T03:04:05Z","status":"disabled"},'
              '"id":"%s","type":"appliance"},"links":{"self":"/appliances/%s"}}' % (ID, ID))
LIST = ('{"data":[{"attributes":{"created":"2026-01-02T03:04:05Z","status":"enabled"},"id":"%s","type":"appliance"},'
        '{"id":"not-a-uuid","type":"other"}],"links":{"next":"/appliances?page=2"}}' % ID)
PATCH_REQ = '{"data":{"attributes":{"status":"disabled"},"id":"%s","type":"appliance"}}' % ID
POST_REQ = '{"data":{"id":"%s","type":"appliance"}}' % ID


def error_body(status, title, detail):
    return '{"errors":[{"detail":"%s","status":%d,"title":"%s"}]}' % (detail, status, title)


PASS_LIST = '{"data":[{"id":"one"},{"id":"two","attributes":{"created":"x"}},{"id":"three"}]}'
PASS_ONE = ('{"data":{"attributes":{"appliance_guid":"%s","created":"now","passphrase":"s3cret words"},'
            '"id":"a b/c","type":"passphrase"}}' % ID)
PASS_POST_REQ = '{"data":{"id":"pp-1","type":"passphrase"}}'
PASS_POST = '{"data":{"attributes":{"appliance_guid":"%s"},"id":"pp-1-stored","type":"passphrase"}}' % ID
ACL_LIST = ('{"data":[{"attributes":{"appliance_guid":"%s","path":"/p/1","status":"enabled"},"id":"ip_acl","type":"acl"},'
            '{"attributes":{"appliance_guid":"%s","path":"/p/2","status":"disabled"},"id":"other","type":"acl"}]}' % (ID, ID))
ACL_PATCH_REQ = '{"data":{"attributes":{"status":"enabled"},"id":"ip_acl","type":"acl"}}'
ACL_PATCH = '{"data":{"attributes":{"appliance_guid":"%s","path":"/acl/ip","status":"disabled"},"id":"ip_acl","type":"acl"}}' % ID
WHITELIST = '{"data":{"attributes":{"cidr_blocks":["198.51.100.1/24","209.0.113.1/24"]},"id":"ip_acl","type":"ip_acl"}}'
WHITELIST_BAD = '{"data":{"attributes":{"cidr_blocks":["nonsense","2001:db8::/32",""]},"id":"ip_acl","type":"ip_acl"}}'


def audit_page(current, last, names=("create", "lookup", "disable")):
    entries = ",".join(
        '{"attributes":{"appliance_guid":"%s","client_ip":"203.0.113.7","description":"d","details":"x",'
        '"event_id":"7","name":"%s","occurrence":"2026-01-02T03:04:05Z"},"id":"%d","type":"audit_log"}' % (ID, n, i + 1)
        for i, n in enumerate(names))
    return ('{"data":[%s],"links":{"next":"/audit_log?page=%d"},"meta":{"count":3,"current_page":%d,'
            '"first_page":1,"last_page":%d,"per_page":25,"total_pages":%d}}' % (entries, current + 1, current, last, last))


OSC52 = "\\u001b]52;c;cHduZWQ=\\u0007"
HOSTILE = "\\u001b[2J\\u009b31m\\r\\n\\u007f\\u0000"

for name, body in [("object", APPLIANCE), ("list", LIST), ("numbers", '[0,-1,1.5e300,12345678901234567890123,true,null]'),
                   ("escapes", '{"s":"\\ud83d\\ude00\\u00e9\\u0000\\/\\b\\f\\n\\r\\t\\"\\\\","k":{}}'),
                   ("trailing", '{"a":1} trailing'), ("invalid_utf8", b'{"a":"\xff\xfe\xc3"}'),
                   ("hostile", '{"errors":[{"title":"%s","detail":"%s"}]}' % (OSC52, HOSTILE))]:
    seed("wire_json", name + ".json", body)

# The first byte picks the document: see the target's table.
APPLIANCE_DOCS = [APPLIANCE, LIST, WITH_TOKEN, APPLIANCE, WITH_TOKEN, POST_REQ, PATCH_REQ,
                  APPLIANCE[len('{"data":'):-1]]
for i, body in enumerate(APPLIANCE_DOCS):
    seed("doc_appliance", "%d_%s.json" % (i, ["get", "list", "post", "patch", "authtoken", "post_request",
                                              "patch_request", "model"][i]), bytes([i]) + body.encode())
seed("doc_appliance", "0_status_line_feed.json",
     bytes([0]) + (APPLIANCE.replace('"enabled"', '"enabled\\n\\tID: 00000000-0000-4000-8000-000000000000"')).encode())
seed("doc_appliance", "0_null_members.json", b"\x00" + b'{"data":{"attributes":null,"id":null,"type":null}}')
seed("doc_appliance", "1_wrong_kind.json", b"\x01" + b'{"data":{"id":5}}')
# Many small values under a key no appliance document declares.
junk = b'{"data":{"id":"' + ID.encode() + b'","type":"appliance"},"padding":[' + b"0," * 499_990 + b"0]}"
repro("doc_appliance", "many_values_under_unknown_key.json", b"\x00" + junk)

for i, (name, body) in enumerate([("list", PASS_LIST), ("one", PASS_ONE), ("post_request", PASS_POST_REQ),
                                  ("post", PASS_POST), ("link", '{"id":"one","type":"passphrase","attributes":{"created":"x"}}')]):
    seed("doc_passphrase", "%d_%s.json" % (i, name), bytes([i]) + body.encode())
seed("doc_passphrase", "1_hostile.json", b"\x01" + PASS_ONE.replace("s3cret words", HOSTILE).encode())

for i, (name, body) in enumerate([("list", ACL_LIST), ("whitelist", WHITELIST), ("put_request", WHITELIST),
                                  ("put", WHITELIST_BAD), ("patch_request", ACL_PATCH_REQ), ("patch", ACL_PATCH),
                                  ("network_model", WHITELIST[len('{"data":'):-1])]):
    seed("doc_acl", "%d_%s.json" % (i, name), bytes([i]) + body.encode())

seed("doc_audit_log", "0_page.json", b"\x00" + audit_page(1, 2).encode())
seed("doc_audit_log", "0_empty.json", b"\x00" + b'{"data":[],"meta":{}}')
seed("doc_audit_log", "0_hostile.json", b"\x00" + audit_page(2, 2, names=(OSC52, HOSTILE)).encode())
seed("doc_audit_log", "1_entry.json", b"\x01" + audit_page(1, 1)[len('{"data":['):].split(',"links"')[0].rstrip("]").encode())

seed("doc_error", "0_not_found.json", b"\x00" + error_body(404, "Not Found", "The appliance was not found.").encode())
seed("doc_error", "0_two_errors.json", b"\x00" + b'{"errors":[{"status":400,"title":"a"},{"status":"409","detail":5}]}')
seed("doc_error", "0_osc52_title.json", b"\x00" + error_body(404, OSC52, "gone").encode())
seed("doc_error", "1_record.json", b"\x01" + b'{"detail":"d","status":503,"title":"Service Unavailable"}')

# ---- identifiers and addresses -------------------------------------------
for name, text in [("canonical", ID), ("upper", ID.upper()), ("no_dashes", ID.replace("-", "")),
                   ("urn", "urn:uuid:" + ID), ("braces", "{" + ID + "}"), ("mixed_brackets", "(" + ID + "]"),
                   ("version1", "3f0c6a4e-5b9d-1c1e-8a7f-2d6b9e0c1a55"), ("nil", "00000000-0000-0000-0000-000000000000"),
                   ("version6", "3f0c6a4e-5b9d-6c1e-8a7f-2d6b9e0c1a55"), ("short", ID[:-1]), ("escape", ID + "\x1b[2J")]:
    seed("uuid", name, text)

for name, text in [("dsn", "https://appliances.example.com/alpha"), ("port", "https://127.0.0.1:8443/base?x=1#frag"),
                   ("ipv6", "https://[2001:db8::1]:443/p%20q"), ("userinfo", "https://user:pa%3Ass@host.example/"),
                   ("relative", "/only/a/path?q"), ("empty_authority", "https:///path"), ("double_slash", "https:////x"),
                   ("bad_port", "https://operator:secret@example.invalid:80x/base"), ("bad_escape", "https://h/%zz"),
                   ("scheme_case", "HTTPS://H/"), ("colon_segment", "a:b/c"), ("idn", "https://bücher.example/"),
                   ("control", "https://h/\x1b")]:
    seed("url", name, text)

for name, text in [("plain", "plain text\twith tab\nand line"), ("esc", "\x1b]52;c;cHduZWQ=\x07"),
                   ("c1", "\xc2\x9b31m and \xc2\x85"), ("raw_c1_byte", b"\x9b31m"), ("cr", "over\rwrite"),
                   ("utf8", "é ü 日本 😀"), ("overlong", b"\xc0\xaf \xe0\x80\xaf"), ("surrogate", b"\xed\xa0\x80"),
                   ("truncated", b"ok \xe6\x97"), ("too_big", b"\xf4\x90\x80\x80"), ("del", "a\x7fb"),
                   ("backquote", "has ` quote"), ("bom", "\ufeffx")]:
    seed("termsafe", name, text)


# ---- the whole command line ----------------------------------------------
COMMANDS = ["register", "deregister", "lookup", "enable", "disable", "resetauth", "passphrases", "passphrase",
            "genpassphrase", "lookupacl", "enableacl", "disableacl", "lookupnetworkacl", "updatenetworkacl",
            "auditlog", "version", "help"]


def run(command, args, answer, stdin=""):
    head = bytes([ord("a") + COMMANDS.index(command)])
    fields = b"".join(a.encode() + b"\0" for a in args)
    if isinstance(answer, str):
        answer = answer.encode()
    return head + fields + b"\0" + stdin.encode() + b"\0" + answer


def http(status, reason, body, headers=("Content-Type: application/json",)):
    if isinstance(reason, str):
        reason = reason.encode()
    text = b"%d " % status + reason + b"\n" + "".join(h + "\n" for h in headers).encode() + b"\n"
    return text + (body.encode() if isinstance(body, str) else body)


NOT_FOUND = error_body(404, "Not Found", "The appliance was not found.")
seed("command_line", "register", run("register", [ID], http(201, "Created", WITH_TOKEN)))
seed("command_line", "register_conflict", run("register", [ID], http(409, "Conflict", error_body(409, "Conflict", "Taken"))))
seed("command_line", "deregister", run("deregister", [ID], http(204, "No Content", "", headers=())))
seed("command_line", "lookup", run("lookup", [ID], http(200, "OK", APPLIANCE)))
seed("command_line", "lookup_not_found", run("lookup", [ID], http(404, "Not Found", NOT_FOUND)))
seed("command_line", "lookup_bad_id", run("lookup", ["not-a-uuid"], http(200, "OK", APPLIANCE)))
seed("command_line", "lookup_transport", run("lookup", [ID], b"!connection refused"))
seed("command_line", "enable", run("enable", [ID], http(200, "OK", APPLIANCE)))
seed("command_line", "disable", run("disable", [ID], http(200, "OK", APPLIANCE.replace("enabled", "disabled"))))
seed("command_line", "resetauth", run("resetauth", [ID], http(201, "Created", WITH_TOKEN)))
seed("command_line", "passphrases", run("passphrases", [ID], http(200, "OK", PASS_LIST)))
seed("command_line", "passphrase", run("passphrase", [ID, "a b/c"], http(200, "OK", PASS_ONE)))
seed("command_line", "genpassphrase_prompt", run("genpassphrase", [ID, "pp-1"], http(200, "OK", PASS_POST), stdin="appliance-token\n"))
seed("command_line", "genpassphrase_flag", run("genpassphrase", [ID, "pp-1", "--auth-token", "appliance-token"], http(200, "OK", PASS_POST)))
seed("command_line", "lookupacl", run("lookupacl", [ID], http(200, "OK", ACL_LIST)))
seed("command_line", "enableacl", run("enableacl", [ID], http(200, "OK", ACL_PATCH)))
seed("command_line", "disableacl", run("disableacl", [ID], http(404, "Not Found", NOT_FOUND)))
seed("command_line", "lookupnetworkacl", run("lookupnetworkacl", [ID], http(200, "OK", WHITELIST)))
seed("command_line", "lookupnetworkacl_flat", run("lookupnetworkacl", [ID, "-f"], http(200, "OK", WHITELIST)))
seed("command_line", "updatenetworkacl", run("updatenetworkacl", [ID, "198.51.100.0/24;203.0.113.0/24"], http(200, "OK", WHITELIST)))
seed("command_line", "updatenetworkacl_rejected", run("updatenetworkacl", [ID, "10.0.0.0/8"], http(400, "Bad Request", error_body(400, "Bad Request", "nonsense"))))
seed("command_line", "auditlog_pages", run("auditlog", [ID, "--start", "2026-01-01"], http(200, "OK", audit_page(1, 3)), stdin="\n\nq\n"))
seed("command_line", "auditlog_last_page", run("auditlog", [ID], http(200, "OK", audit_page(1, 1))))
seed("command_line", "version", run("version", [], b"!unused"))
seed("command_line", "help_lookup", run("help", ["lookup"], b"!unused"))
seed("command_line", "environment_missing", run("lookup", [ID, "--environment", "staging"], http(200, "OK", APPLIANCE)))
seed("command_line", "environment_userinfo", run("lookup", [ID, "--environment", "userinfo"], http(200, "OK", APPLIANCE)))
seed("command_line", "json_resetauth", run("resetauth", [ID, "-o", "json"], http(201, "Created", WITH_TOKEN)))
seed("command_line", "json_lookup_not_found", run("lookup", ["--output=json", ID], http(404, "Not Found", NOT_FOUND)))
seed("command_line", "json_auditlog_export", run("auditlog", [ID, "-o", "json"], http(200, "OK", audit_page(1, 3))))
seed("command_line", "json_genpassphrase_prompt", run("genpassphrase", [ID, "pp-1", "-o", "json"], http(200, "OK", PASS_POST), stdin="appliance-token\n"))
seed("command_line", "server_error_html", run("lookup", [ID], http(502, "Bad Gateway", "<html>bad gateway</html>", headers=("Content-Type: text/html",))))

repro("command_line", "auditlog_404_osc52_title",
      run("auditlog", [ID], http(404, "Not Found", error_body(404, OSC52, "The appliance was not found."))))
repro("command_line", "auditlog_503_esc_and_0x9b_in_reason",
      run("auditlog", [ID], http(503, b"Service\x1b[2J Unavail\x9bable", "", headers=())))
seed("command_line", "lookup_503_esc_and_0x9b_in_reason",
     run("lookup", [ID], http(503, b"Service\x1b[2J Unavail\x9bable", "", headers=())))
repro("command_line", "lookup_status_with_line_feed",
      run("lookup", [ID], http(200, "OK", APPLIANCE.replace('"enabled"', '"enabled\\n\\tID: 00000000-0000-4000-8000-000000000000"'))))
repro("command_line", "dsn_password_in_parse_error",
      run("lookup", [ID, "--environment", "badport"], http(200, "OK", APPLIANCE)))


def write(root, table):
    for target, files in table.items():
        directory = os.path.join(HERE, root, target)
        os.makedirs(directory, exist_ok=True)  # files put there by hand stay
        for name, data in files.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)


write("corpus", corpus)
write("reproducers", reproducers)
