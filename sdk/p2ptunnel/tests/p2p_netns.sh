#!/usr/bin/env bash
# Tunnels between two clients across emulated NATs. Network namespaces stand in
# for the internet (with the address and relay servers), the routers and the
# two peers' machines:
#   launcher side 203.0.113.0/24, accepting side 198.51.100.0/24 (public),
#   LANs 192.168.1.0/24 and 192.168.2.0/24 behind the routers.
# Needs root, ip and nft; exits 77 (skipped) without them.
# Usage: p2p_netns.sh <p2ptunnel_peer program>
set -u
peer=$1
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }
command -v ip >/dev/null && command -v nft >/dev/null || { echo "skipped: needs ip and nft"; exit 77; }

tag="p2p$$"
work=$(mktemp -d)
namespaces=()
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  pids=()
  for n in "${namespaces[@]}"; do ip netns del "$n" 2>/dev/null; done
  namespaces=()
}
trap 'cleanup; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

if ! ip netns add "$tag-probe" 2>/dev/null; then echo "skipped: no network namespaces here"; exit 77; fi
ip netns del "$tag-probe"

node() { # node <name>: a namespace with loopback up and forwarding on
  local n="$tag-$1"
  ip netns add "$n" && namespaces+=("$n")
  ip -n "$n" link set lo up
  ip netns exec "$n" sysctl -qw net.ipv4.ip_forward=1
}
link() { # link <a> <a-address/len> <b> <b-address/len> <name>
  local a="$tag-$1" b="$tag-$3" ia="$5a" ib="$5b"
  ip link add "$ia" netns "$a" type veth peer name "$ib" netns "$b"
  ip -n "$a" addr add "$2" dev "$ia" && ip -n "$a" link set "$ia" up
  ip -n "$b" addr add "$4" dev "$ib" && ip -n "$b" link set "$ib" up
}
route() { ip -n "$tag-$1" route add default via "$2"; }
masquerade() { # masquerade <router> <wan-if>
  ip netns exec "$tag-$1" nft -f - <<NFT
table ip nat {
  chain post { type nat hook postrouting priority srcnat; oifname "$2" masquerade; }
}
NFT
}
full_cone() { # full_cone <router> <wan-if> <lan-host>: every port forwarded in
  ip netns exec "$tag-$1" nft -f - <<NFT
table ip cone {
  chain pre { type nat hook prerouting priority dstnat; iifname "$2" tcp dport 1024-65535 dnat to $3; }
}
NFT
}

# The internet and the accepting side behind its router: common to all cases.
base() {
  node inet; node ra; node a
  link inet 198.51.100.1/24 ra 198.51.100.2/24 "w$$"
  link ra 192.168.2.1/24 a 192.168.2.2/24 "n$$"
  route ra 198.51.100.1; route a 192.168.2.1
}
launcher_public() {
  node l
  link inet 203.0.113.1/24 l 203.0.113.2/24 "p$$"
  route l 203.0.113.1
}
launcher_behind_router() {
  node rl; node l
  link inet 203.0.113.1/24 rl 203.0.113.2/24 "p$$"
  link rl 192.168.1.1/24 l 192.168.1.2/24 "m$$"
  route rl 203.0.113.1; route l 192.168.1.1
  masquerade rl "p${$}b"
}

# run_case <name> <expected net type> [intruder]
run_case() {
  local name=$1 expected=$2 intruder=${3:-} id="0123456789ABCDEF"
  local out="$work/$name" offer="$work/$name.offer"
  mkdir -p "$out"
  ip netns exec "$tag-inet" "$peer" servers 0.0.0.0 198.51.100.1 >"$out/servers" 2>&1 &
  pids+=($!)
  local ports=""
  for _ in $(seq 100); do ports=$(grep -m1 '^PORTS' "$out/servers"); [ -n "$ports" ] && break; sleep 0.1; done
  [ -n "$ports" ] || { echo "$name: servers did not start"; return 1; }
  local stun_port; stun_port=$(echo "$ports" | cut -d' ' -f2)
  timeout 90 ip netns exec "$tag-l" "$peer" launch "$id" 198.51.100.1 "$stun_port" "$offer" >"$out/launch" 2>&1 &
  local launcher=$!
  pids+=($launcher)
  for _ in $(seq 200); do [ -s "$offer" ] && break; sleep 0.1; done
  [ -s "$offer" ] || { echo "$name: no offer"; cat "$out/launch"; return 1; }
  if [ -n "$intruder" ]; then
    local port; port=$(cut -d' ' -f4 "$offer")
    # A third host connects first and holds its connection until it is closed.
    ip netns exec "$tag-inet" timeout 60 bash -c \
      "exec 3<>/dev/tcp/203.0.113.2/$port && echo connected && cat <&3 >/dev/null; echo closed" \
      >"$out/intruder" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do grep -q connected "$out/intruder" && break; sleep 0.1; done
  fi
  timeout 90 ip netns exec "$tag-a" "$peer" accept "$id" 198.51.100.1 "$stun_port" "$offer" >"$out/accept" 2>&1
  wait "$launcher"
  local l a
  l=$(grep -m1 '^RESULT' "$out/launch"); a=$(grep -m1 '^RESULT' "$out/accept")
  local ok=1
  [ "$l" = "RESULT 0 $expected" ] && [ "$a" = "RESULT 0 $expected" ] || ok=0
  grep -q '^DATA ok' "$out/launch" && grep -q '^DATA ok' "$out/accept" || ok=0
  if [ -n "$intruder" ]; then
    for _ in $(seq 50); do grep -q closed "$out/intruder" && break; sleep 0.1; done
    grep -q closed "$out/intruder" || ok=0
  fi
  if [ $ok -eq 1 ]; then
    echo "ok: $name (net type $expected)"
    cleanup
    return 0
  fi
  echo "FAILED: $name: launcher '$l', acceptor '$a', expected net type $expected"
  tail -n 30 "$out/launch" "$out/accept"
  [ -n "$intruder" ] && cat "$out/intruder"
  cleanup
  return 1
}

passed=0; failed=0
count() { if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi; }

base; launcher_public; masquerade ra "w${$}b"
count run_case launcher_public_acceptor_masquerade 1

base; launcher_behind_router; masquerade ra "w${$}b"
count run_case both_masquerade 2

base; launcher_behind_router; masquerade ra "w${$}b"
full_cone rl "p${$}b" 192.168.1.2; full_cone ra "w${$}b" 192.168.2.2
count run_case both_full_cone 1

base; launcher_public; masquerade ra "w${$}b"
count run_case third_host_first 2 intruder

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
