#!/usr/bin/env bash
# Port mapping against a real gateway without touching the real network: a
# user and network namespace of the test's own (unshare -rn) with two veth
# links, miniupnpd as the router in it, and the check program as the hosting
# PC in a namespace nested in it, behind the router's LAN link. Skipped (status 77) where namespaces or miniupnpd are not
# to be had.
# Usage: port_mapping_igd_test.sh CHECK
set -u
check=$1
miniupnpd=/usr/sbin/miniupnpd
[[ -x "$miniupnpd" ]] && command -v nft >/dev/null || { echo "SKIP: miniupnpd or nft is not installed"; exit 77; }
unshare -rn true 2>/dev/null || { echo "SKIP: this machine does not let the test make a network namespace"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The router's namespace: its outside link and its LAN link, whose other end
# moves into the hosting PC's namespace (nested, made by the router side).
cat >"$work/inside.sh" <<INSIDE
set -eu
ip link set lo up
ip link add ext0 type veth peer name ext1 && ip link set ext1 up
ip addr add 5.6.7.8/24 dev ext0 && ip link set ext0 up
ip link add lan0 type veth peer name lan1
ip addr add 192.168.7.1/24 dev lan0 && ip link set lan0 multicast on && ip link set lan0 up
nft -f - <<RULES
table inet filter {
  chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
  chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
RULES
cat >"$work/miniupnpd.conf" <<CONF
upnp_table_name=filter
upnp_nat_table_name=filter
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
ext_ifname=ext0
listening_ip=lan0
port=0
enable_natpmp=no
enable_upnp=yes
secure_mode=no
notify_interval=60
uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b
lease_file=$work/leases
allow 1024-65535 0.0.0.0/0 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
"$miniupnpd" -f "$work/miniupnpd.conf" -d -o 5.6.7.8 -P "$work/miniupnpd.pid" >"$work/router.log" 2>&1 &
router=\$!
unshare -n bash -c 'echo \$\$ >"$work/pc.pid"; while [ ! -e "$work/go" ]; do sleep 0.05; done
  ip link set lo up
  ip addr add 192.168.7.2/24 dev lan1 && ip link set lan1 multicast on && ip link set lan1 up
  ip route add default dev lan1
  exec timeout 60 "$check" 5.6.7.8' &
pc=\$!
# Each step waits for its condition, however long a loaded machine takes,
# unless the process it waits on has ended.
until [ -s "$work/pc.pid" ]; do
  kill -0 \$pc 2>/dev/null || { echo "the hosting PC's namespace ended"; exit 1; }
  sleep 0.05
done
ip link set lan1 netns \$(cat "$work/pc.pid")
# The router answers once it listens for discovery (UDP 1900) and for its
# control requests (TCP, the only listener in this namespace).
until ss -Hlun 'sport = :1900' | grep -q . && ss -Hltn | grep -q .; do
  kill -0 \$router 2>/dev/null || { echo "miniupnpd ended"; exit 1; }
  sleep 0.05
done
touch "$work/go"
status=0
wait \$pc || status=\$?
kill \$router 2>/dev/null
wait \$router 2>/dev/null || true
exit \$status
INSIDE
unshare -rn bash "$work/inside.sh"
status=$?
if [[ $status -ne 0 ]]; then
  echo "--- router log"
  cat "$work/router.log"
fi
exit $status
