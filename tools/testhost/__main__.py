"""python3 tools/testhost [--port 0] [--scenario DIR] [--tls] [--log FILE]"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gateway  # noqa: E402

sys.exit(gateway.main())
